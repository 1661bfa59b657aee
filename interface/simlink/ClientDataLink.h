#pragma once
// SimConnect client data as the add-on profiles use it: an add-on publishes a
// named data area (its state) and reads a control area (one command at a time).
// The SimConnect link implements it; a link without SimConnect has none.
//
// What the areas deliver is handed over by the link's dispatch into the buffers
// given with `handOver` (main thread, no locks: dispatch runs in the core cycle).
#include <cstddef>
#include <cstdint>

// Where the dispatch hands add-on client data over: the data area of request 0
// goes to `buffer` (at most `size` bytes), the two u32 of request 4 to
// `controlAck`.
struct ClientDataHandOver {
    std::uint8_t* buffer = nullptr;
    std::size_t size = 0;
    std::uint32_t* controlAck = nullptr;  // two entries
};

class ClientDataLink {
public:
    // Request ids the dispatch routes.
    static constexpr std::uint32_t kRequestData = 0;
    static constexpr std::uint32_t kRequestDataAck = 1;
    static constexpr std::uint32_t kRequestControl = 4;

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
