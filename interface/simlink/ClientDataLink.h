#pragma once
// SimConnect client data as the add-on profiles use it: an add-on publishes a
// named data area (its state) and reads a control area (one command at a time).
// The SimConnect link implements it; a link without SimConnect has none.
//
// What the areas deliver is handed over by the link's dispatch into the buffers
// given with `handOver` (main thread, no locks: dispatch runs in the core cycle).
#include <array>
#include <cstddef>
#include <cstdint>

// A buffer for one area: what arrives is copied into its `size` bytes, the rest
// of the buffer set to 0 when less arrives, and the number of bytes that
// arrived (more or fewer than `size` when the add-on is of another version)
// stored in `arrived`.
struct ClientDataArea {
    std::uint8_t* buffer = nullptr;
    std::size_t size = 0;
    std::size_t* arrived = nullptr;
};

// Where the dispatch hands add-on client data over: the data area of request 0
// goes to `buffer` (at most `size` bytes; with `arrived`, as a ClientDataArea),
// the two u32 of request 4 to `controlAck`, the CDU screens of requests
// kRequestScreen + n to `screens[n]`.
struct ClientDataHandOver {
    std::uint8_t* buffer = nullptr;
    std::size_t size = 0;
    std::uint32_t* controlAck = nullptr;  // two entries
    std::size_t* arrived = nullptr;
    std::array<ClientDataArea, 3> screens{};
};

class ClientDataLink {
public:
    // Request ids the dispatch routes.
    static constexpr std::uint32_t kRequestData = 0;
    static constexpr std::uint32_t kRequestDataAck = 1;
    static constexpr std::uint32_t kRequestControl = 4;
    static constexpr std::uint32_t kRequestScreen = 8;  // 8, 9, 10: the add-on's CDU screens

    virtual ~ClientDataLink() = default;

    // Each true when SimConnect took the call.
    virtual bool mapClientDataName(const char* name, std::uint32_t areaId) = 0;
    virtual bool addToClientDataDefinition(std::uint32_t definitionId, std::uint32_t offset, std::uint32_t size) = 0;
    // Every change of the area, as it is set (period "on set", flag "changed").
    virtual bool requestClientData(std::uint32_t areaId, std::uint32_t requestId, std::uint32_t definitionId) = 0;
    virtual bool setClientData(std::uint32_t areaId, std::uint32_t definitionId, const void* data,
                               std::uint32_t size) = 0;
    virtual void clearClientDataDefinition(std::uint32_t definitionId) = 0;
    // Where the dispatch copies what arrives; an empty hand-over stops the copies.
    virtual void handOverClientData(const ClientDataHandOver& where) = 0;
};
