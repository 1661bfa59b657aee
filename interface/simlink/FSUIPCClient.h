#pragma once
// The FSUIPC client over FSUIPC's published inter-process interface: the
// server window "UIPCMAIN" (or "FS98MAIN"), the registered message
// "FsasmLib:IPC", and a request memory "FsasmLib:IPC:<process>:<counter>" whose
// name a global atom carries to the server. Requests are laid into the memory
// back to back, little-endian, and end with a zero:
//   read  (1): id, offset, size, tag (4 x u32), then `size` bytes the server fills;
//   write (2): id, offset, size (3 x u32), then the `size` data bytes.
#include <cstdint>
#include <vector>

#include "interface/simlink/FSUIPC.h"
#include "platform/Atoms.h"
#include "platform/SharedMemory.h"
#include "platform/Window.h"

class FSUIPCClient : public FSUIPC {
public:
    static constexpr std::uint32_t kBatchLimit = 0x7F00;          // bytes of requests and the end mark
    static constexpr std::uint32_t kMemorySize = 0x7F00 + 256;
    static constexpr std::uint32_t kReadId = 1, kWriteId = 2;
    static constexpr std::uint32_t kOffsetFSUIPCVersion = 0x3304, kOffsetSimulatorVersion = 0x3308;
    static constexpr std::uint32_t kOldestVersion = 0x19980005;
    static constexpr std::uint32_t kExchangeTimeoutMs = 2000;
    static constexpr int kExchangeTries = 3;
    static constexpr int kVersionTries = 5;

    FSUIPCClient() = default;
    ~FSUIPCClient() override { ipcDisconnect(); }
    FSUIPCClient(const FSUIPCClient&) = delete;
    FSUIPCClient& operator=(const FSUIPCClient&) = delete;

    int ipcConnect(std::uint32_t simulator, int* result) override;
    int ipcQueueRead(std::uint32_t offset, std::uint32_t size, void* destination, int* result) override;
    int ipcQueueWrite(std::uint32_t offset, std::uint32_t size, const void* source, int* result) override;
    int ipcExchange(int* result) override;
    void ipcDisconnect() override;
    bool ipcConnected() const override { return memory_.isOpen(); }

    // The simulator number that the server reported (7 FS2004, 8 FSX, 10 Prepar3D, ...).
    std::uint32_t simulatorNumber() const { return simulator_; }
    std::uint32_t serverVersion() const { return version_; }

private:
    struct PendingRead {
        std::uint32_t position;  // of the data in the batch
        std::uint32_t size;
        void* destination;
    };
    int fail(int* result, int code);
    bool fits(std::uint32_t recordBytes) const;

    platform::SharedMemory memory_;
    char name_[64] = {};
    platform::Atom atom_ = 0;
    std::uint32_t message_ = 0;
    platform::WindowHandle window_ = 0;
    std::vector<std::uint8_t> batch_;
    std::vector<PendingRead> reads_;
    std::uint32_t simulator_ = 0;
    std::uint32_t version_ = 0;
};

