#pragma once
// The emulator's FSUIPC server: answers the registered message "FsasmLib:IPC"
// (wParam a global atom naming the client's request memory) by carrying out
// the read and write records in that memory against the emulated simulator's offsets.
#include <cstdint>
#include "platform/SharedMemory.h"
#include "tools/simemulator/EmulatedSimulator.h"

class FSUIPCServer {
public:
    static constexpr std::uint32_t kBatchLimit = 0x7F00;
    static constexpr std::uint32_t kMemorySize = 0x7F00 + 256;

    explicit FSUIPCServer(EmulatedSimulator& sim) : sim_(sim) {}
    static constexpr std::intptr_t kRefused = 2;

    // 1 when every record was carried out, kRefused when the requests are refused.
    std::intptr_t process(std::uintptr_t atom);

private:
    EmulatedSimulator& sim_;
};
