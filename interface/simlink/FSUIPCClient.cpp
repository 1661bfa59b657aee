/*
 * Exchanges data with the FSUIPC server through a named block of shared memory and a window
 * message. Connecting creates the memory, passes its name as a global atom and proves the server
 * by reading its versions through the ordinary queue. Reads and writes are appended as records to
 * one batch, which ipcExchange copies into the memory, announces and then empties. Read results
 * come back in place, so each pending read remembers its position in the batch and the caller's
 * destination.
 */
#include "interface/simlink/FSUIPCClient.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/Threading.h"

namespace {
// Increased before each connection, so every connection of this process gets
// its own memory name (the names are the system's, shared by the whole process).
std::atomic<std::uint32_t> g_connectionCounter{0};
constexpr std::uint32_t kPauseMs = 100;
}  // namespace

// Returns 0 so that callers can store the code and leave in one statement; a null result pointer
// is allowed.
int FSUIPCClient::fail(int* result, int code) {
    if (result) *result = code;
    return 0;
}

bool FSUIPCClient::fits(std::uint32_t recordBytes) const {
    // The extra 4 bytes keep room for the zero that ipcExchange writes behind the last record.
    return batch_.size() + recordBytes + 4 <= kBatchLimit;
}

int FSUIPCClient::ipcConnect(std::uint32_t simulator, int* result) {
    if (ipcConnected()) return fail(result, FSUIPC_ERR_OPEN);
    window_ = platform::findWindow("UIPCMAIN", nullptr);
    if (!window_) window_ = platform::findWindow("FS98MAIN", nullptr);
    if (!window_) return fail(result, FSUIPC_ERR_NOFS);
    message_ = platform::registerWindowMessage("FsasmLib:IPC");
    if (!message_) return fail(result, FSUIPC_ERR_REGMSG);

    // Process 0x1A4 making its first connection gets "FsasmLib:IPC:1A4:1".
    std::snprintf(name_, sizeof name_, "FsasmLib:IPC:%X:%X", static_cast<unsigned>(platform::currentProcessId()),
                  static_cast<unsigned>(++g_connectionCounter));
    atom_ = platform::addGlobalAtom(name_);
    if (!atom_) return fail(result, FSUIPC_ERR_ATOM);
    if (!memory_.createNew(name_, kMemorySize)) {
        platform::deleteGlobalAtom(atom_);
        atom_ = 0;
        return fail(result, FSUIPC_ERR_MAP);
    }

    // The server must show its versions; it may need a moment after a start.
    std::uint8_t fsuipcVersion[4] = {}, simulatorVersion[4] = {};
    int code = FSUIPC_OK;
    for (int attempt = 0; attempt < kVersionTries; ++attempt) {
        if (attempt > 0) platform::sleepMs(kPauseMs);
        // A failed queue or exchange ends the attempts with its code set; only an exchange that
        // worked but returned a zero version is repeated.
        if (!ipcQueueRead(kOffsetFSUIPCVersion, 4, fsuipcVersion, &code) ||
            !ipcQueueRead(kOffsetSimulatorVersion, 4, simulatorVersion, &code) || !ipcExchange(&code))
            break;
        if (platform::getU32(fsuipcVersion) != 0 && platform::getU32(simulatorVersion) != 0) break;
    }
    version_ = platform::getU32(fsuipcVersion);
    std::uint32_t sim = platform::getU32(simulatorVersion);
    simulator_ = sim & 0xFFFF;
    // The high half must be 0xFADE and the low half is the simulator's number, so 0xFADE0007 means
    // simulator 7. Versions still zero after the last attempt fail here too.
    if (code == FSUIPC_OK && ((sim & 0xFFFF0000u) != 0xFADE0000u || version_ < kOldestVersion))
        code = FSUIPC_ERR_VERSION;
    if (code == FSUIPC_OK && simulator != 0 && simulator_ != simulator) code = FSUIPC_ERR_WRONGFS;
    if (code != FSUIPC_OK) {
        // Disconnecting releases the memory and the atom, so that a later ipcConnect can start
        // afresh.
        ipcDisconnect();
        return fail(result, code);
    }
    if (result) *result = FSUIPC_OK;
    return 1;
}

int FSUIPCClient::ipcQueueRead(std::uint32_t offset, std::uint32_t size, void* destination, int* result) {
    if (!ipcConnected()) return fail(result, FSUIPC_ERR_NOTOPEN);
    // Testing the size first keeps 16 + size from wrapping: 0xFFFFFFF8 would otherwise count as 8.
    if (!destination || size > kBatchLimit || !fits(16 + size)) return fail(result, FSUIPC_ERR_SIZE);
    std::size_t at = batch_.size();
    // The record is a 16-byte header followed by zeroed space for the answer, so a 4-byte read
    // takes 20 bytes.
    batch_.resize(at + 16 + size, 0);
    platform::putU32(&batch_[at], kReadId);
    platform::putU32(&batch_[at + 4], offset);
    platform::putU32(&batch_[at + 8], size);
    platform::putU32(&batch_[at + 12], static_cast<std::uint32_t>(reads_.size()));  // our own tag
    // An offset is stored rather than a pointer, because the batch may move as it grows and the
    // same offset is used in the shared memory.
    reads_.push_back({static_cast<std::uint32_t>(at + 16), size, destination});
    if (result) *result = FSUIPC_OK;
    return 1;
}

int FSUIPCClient::ipcQueueWrite(std::uint32_t offset, std::uint32_t size, const void* source, int* result) {
    if (!ipcConnected()) return fail(result, FSUIPC_ERR_NOTOPEN);
    if (!source || size > kBatchLimit || !fits(12 + size)) return fail(result, FSUIPC_ERR_SIZE);
    std::size_t at = batch_.size();
    // A write record has no tag, so its header is 12 bytes and the data follows directly.
    batch_.resize(at + 12 + size);
    platform::putU32(&batch_[at], kWriteId);
    platform::putU32(&batch_[at + 4], offset);
    platform::putU32(&batch_[at + 8], size);
    if (size) std::memcpy(&batch_[at + 12], source, size);
    if (result) *result = FSUIPC_OK;
    return 1;
}

int FSUIPCClient::ipcExchange(int* result) {
    if (!ipcConnected()) return fail(result, FSUIPC_ERR_NOTOPEN);
    if (batch_.empty()) return fail(result, FSUIPC_ERR_NODATA);
    std::uint8_t* view = memory_.data();
    std::memcpy(view, batch_.data(), batch_.size());
    // A zero where the next record's id would stand ends the list.
    platform::putU32(view + batch_.size(), 0);

    std::intptr_t answer = 0;
    for (int attempt = 0; attempt < kExchangeTries; ++attempt) {
        if (attempt > 0) platform::sleepMs(kPauseMs);
        // A further attempt sends the same message again without rewriting the memory.
        answer = platform::sendMessage(window_, message_, atom_, 0, kExchangeTimeoutMs);
        if (answer == 1) break;
    }
    int code = FSUIPC_OK;
    if (answer == 1) {
        // Destinations are filled only after an answer of 1; on failure they keep their old
        // contents.
        for (const PendingRead& r : reads_) std::memcpy(r.destination, view + r.position, r.size);
    } else {
        code = answer == 0 ? FSUIPC_ERR_TIMEOUT : FSUIPC_ERR_DATA;
    }
    // The queue is emptied after a failure too, so requests must be queued again, and no
    // destination pointer outlives the exchange.
    batch_.clear();
    reads_.clear();
    if (code != FSUIPC_OK) return fail(result, code);
    if (result) *result = FSUIPC_OK;
    return 1;
}

// Harmless without a connection, since each resource is tested before it is released. Requests
// still queued are dropped without being sent.
void FSUIPCClient::ipcDisconnect() {
    if (memory_.isOpen()) {
        memory_.close();
        platform::SharedMemory::remove(name_);
    }
    if (atom_) platform::deleteGlobalAtom(atom_);
    atom_ = 0;
    window_ = 0;
    batch_.clear();
    reads_.clear();
}
