/*
 * Keeps the state and data access that the simulator-specific links share. Output values pass
 * through a fixed chain: AllocateValues records the row table and makes the value arrays,
 * MapFSUIPCOffsets gives the FSUIPC rows slots, ReadFSUIPCGroup fills the slots in one exchange,
 * and DecodeOutputs turns each row into a number with this object as its data source. Mapping
 * walks the table and count that AllocateValues stored, so it must run after it. Simulator memory
 * is reached through the process handle, the memory reader and the gauge base together, and
 * without them such rows yield nothing.
 */
#include "interface/simlink/FSComm.h"

#include <cstring>

#include "interface/base/Log.h"
#include "interface/base/TraceMarks.h"
#include "interface/tokens/InputActions.h"
#include "interface/tokens/OutputDecoding.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/Keyboard.h"

namespace {

constexpr std::uint32_t kClockOffset = 0x0238;  // local hour, minute, second
constexpr std::uint32_t kRawBytes = 4;

// Requests are cut to the 4 bytes a slot holds, without an error: asking for 8 transfers 4.
std::uint32_t clampSize(std::uint32_t size) { return size < kRawBytes ? size : kRawBytes; }

}  // namespace

// The reference binds to the caller's client or to the own one, which works because ownFsuipc_ is
// declared before fsuipc_ and so is built first. A caller's client is not owned and must outlive
// the link, whose destructor still uses it.
FSComm::FSComm(Simulator simulator, FSUIPC* fsuipc)
    : simulator(simulator),
      ownFsuipc_(fsuipc ? nullptr : std::make_unique<FSUIPCClient>()),
      fsuipc_(fsuipc ? *fsuipc : *ownFsuipc_) {
    // The member initialiser leaves zeros, and 0 is a valid slot, so every row has to be marked as
    // having none.
    for (std::uint32_t& slot : fsuipcSlot) slot = kNoSlot;
}

// This disconnects a client passed in by the caller as well as the link's own.
FSComm::~FSComm() { fsuipc_.ipcDisconnect(); }

int FSComm::TakeTitleChanged() {
    int changed = titleChanged;
    titleChanged = 0;
    return changed;
}

// A bad index, or arrays not yet allocated, reads as 0.0, which the caller cannot tell from a real
// zero.
double FSComm::GetCurrent(int index) const {
    return index >= 0 && index < outputCount && currentValues ? currentValues[index] : 0.0;
}

void FSComm::SetCurrent(int index, double value) {
    if (index >= 0 && index < outputCount && currentValues) currentValues[index] = value;
}

double FSComm::GetPrevious(int index) const {
    return index >= 0 && index < outputCount && previousValues ? previousValues[index] : 0.0;
}

void FSComm::SetPrevious(int index, double value) {
    if (index >= 0 && index < outputCount && previousValues) previousValues[index] = value;
}

// The table is kept by pointer, not copied, so it must stay alive as long as the link decodes it.
// A negative count or a null table gives zero rows.
void FSComm::AllocateValues(const OutputRow* table, int count) {
    if (count < 0 || !table) count = 0;
    currentValues = std::make_unique<double[]>(static_cast<std::size_t>(count));
    previousValues = std::make_unique<double[]>(static_cast<std::size_t>(count));
    // All bits set: a NaN, which differs from every value, itself included.
    std::memset(previousValues.get(), 0xFF, static_cast<std::size_t>(count) * sizeof(double));
    valueBytes = count * 8;
    outputCount = count;
    outputTable = table;
}

// Rows that name the same offset share a slot, so it is read once per exchange. Offsets 0x0238,
// 0x0300, 0x0238 in three rows give slots 0, 1, 0 and a count of 2.
void FSComm::MapFSUIPCOffsets() {
    TraceMark(36);
    fsuipcCount = 0;
    for (std::uint32_t& slot : fsuipcSlot) slot = kNoSlot;
    std::memset(fsuipcOffsets, 0, sizeof fsuipcOffsets);
    std::memset(fsuipcValues, 0, sizeof fsuipcValues);
    // fsuipcSlot has 256 entries. Lowering outputCount itself keeps this loop and DecodeOutputs
    // within them, and the rows beyond are no longer decoded.
    if (outputCount > kMaxOutputs) {
        writeLog("FSComm", "MapFSUIPCOffsets map items=%d max=%d", outputCount, kMaxOutputs);
        outputCount = kMaxOutputs;
    }
    for (int i = 0; i < outputCount && outputTable; ++i) {
        if (outputTable[i].sourceKind != kSourceFSUIPC) continue;
        const std::uint32_t offset = outputTable[i].address;
        int slot = -1;
        for (int k = 0; k < fsuipcCount; ++k)
            if (fsuipcOffsets[k] == offset) slot = k;
        // Once 64 offsets are taken, a row with a new one gets kNoSlot and ReadGroupedOffset
        // returns 0 for it, while later rows that repeat a known offset still find their slot.
        if (slot < 0 && fsuipcCount < kMaxOffsets) {
            slot = fsuipcCount++;
            fsuipcOffsets[slot] = offset;
        } else if (slot < 0) {
            writeLog("FSComm", "MapFSUIPCOffsets offset items=%d max=%d", kMaxOffsets, kMaxOffsets);
        }
        fsuipcSlot[i] = slot < 0 ? kNoSlot : static_cast<std::uint32_t>(slot);
    }
}

int FSComm::ReadFSUIPCGroup() {
    TraceMark(35);
    if (fsuipcCount == 0) return 0;
    int result = 0;
    // The destinations are members because the client fills them only during the exchange, after
    // this loop has ended.
    for (int k = 0; k < fsuipcCount; ++k) fsuipc_.ipcQueueRead(fsuipcOffsets[k], 4, fsuipcValues[k], &result);
    return fsuipc_.ipcExchange(&result);
}

void FSComm::DecodeOutputs(bool skipSimVariables) {
    for (int i = 0; i < outputCount && outputTable; ++i) {
        const std::uint8_t kind = outputTable[i].sourceKind;
        if (skipSimVariables && (kind == kSourceSimVariable || kind == kSourceDataref || kind == kSourceLocalVariable ||
                                  kind == kSourceInputEvent))
            continue;
        // The profile's parameters are indexed by row, so that array needs at least outputCount
        // entries.
        const double parameter = rowParameters_ ? rowParameters_[i] : outputTable[i].parameter;
        // The row's present value goes in along with the parameter, and the result replaces it.
        currentValues[i] = DecodeOutput(outputTable[i], parameter, i, currentValues[i], *this);
    }
}

int FSComm::ReadGroupedOffset(int row, std::uint8_t* destination, std::uint32_t size) {
    // The kMaxOutputs test is needed besides outputCount, since AllocateValues accepts more than
    // 256 rows and only mapping cuts the count.
    if (row < 0 || row >= kMaxOutputs || row >= outputCount || !destination) return 0;
    const std::uint32_t slot = fsuipcSlot[row];
    if (slot == kNoSlot || slot >= static_cast<std::uint32_t>(fsuipcCount)) return 0;
    std::memcpy(destination, fsuipcValues[slot], clampSize(size));
    return 1;
}

void FSComm::SetMemoryBase(const GaugeLocation& where) {
    // A profile's gauge data lies in a 32-bit gauge module, which the 64-bit
    // simulators never load: its rows stay unread there.
    if (!loadsGaugeDlls(simulator) && (where.fixedBase != 0 || !where.moduleName.empty())) {
        writeLog("FSComm", "%s loads no gauge modules: no gauge memory", simulatorShortName(simulator));
        gaugeMemory_.locate(GaugeLocation{}, processHandle.get(), memoryReader);
        return;
    }
    gaugeMemory_.locate(where, processHandle.get(), memoryReader);
}

// For address 0x00120034 the pointer is read at base + 0x12, and the result is that pointer plus
// 0x34. The output argument is set only on success.
bool FSComm::resolvePointer(std::uint32_t address, bool forWrite, std::uintptr_t& out) {
    if (!memoryReader || !processHandle) return false;
    const std::uintptr_t base = forWrite ? gaugeMemory_.baseForWrite(processHandle.get(), memoryReader)
                                         : gaugeMemory_.baseForRead(processHandle.get(), memoryReader);
    if (base == 0) return false;
    std::uint8_t bytes[4] = {};
    if (!memoryReader(processHandle.get(), base + (address >> 16), bytes, sizeof bytes, nullptr)) return false;
    const std::uint32_t pointer = platform::getU32(bytes);
    // A gauge whose data is not (or no longer) allocated keeps a null pointer.
    if (pointer == 0) return false;
    out = static_cast<std::uintptr_t>(pointer) + (address & 0xFFFF);
    return true;
}

// The return value does not tell whether bytes arrived: memory rows give 1 and FSUIPC rows 0
// either way. When the address cannot be resolved or queued the destination keeps its contents, so
// callers should preset it.
int FSComm::ReadSource(int kind, std::uint32_t address, std::uint8_t* destination, std::uint32_t size) {
    if (!destination) return 0;
    size = clampSize(size);
    switch (kind) {
    case kSourceSimMemory: {
        std::uintptr_t at = 0;
        if (resolvePointer(address, false, at)) memoryReader(processHandle.get(), at, destination, size, nullptr);
        return 1;
    }
    case kSourceFSUIPC: {
        TraceMark(32);
        int result = 0;
        // An exchange carries the whole queue, so writes queued earlier through QueueFSUIPCWrite
        // go out with this read.
        if (fsuipc_.ipcQueueRead(address, size, destination, &result)) fsuipc_.ipcExchange(&result);
        return 0;
    }
    default:
        // Rows of this process's memory (kinds 8 and 9) are read by decoding
        // from the object the row names, never from a bare address.
        return 0;
    }
}

int FSComm::WriteSource(int kind, std::uint32_t address, const std::uint8_t* source, std::uint32_t size) {
    if (!source) return 0;
    size = clampSize(size);
    switch (kind) {
    case kSourceFSUIPC: {
        int result = 0;
        if (fsuipc_.ipcQueueWrite(address, size, source, &result)) {
            platform::sleepMs(1);
            TraceMark(33);
            fsuipc_.ipcExchange(&result);
        }
        // This is the client's failure code, so 0 means success here, whereas the memory branch
        // returns 1 for success.
        return result;
    }
    case kSourceSimMemory: {
        // Written only through a base just checked: never into memory that an
        // unloaded module left behind.
        std::uintptr_t at = 0;
        if (!resolvePointer(address, true, at)) return 0;
        return platform::writeProcessMemory(processHandle.get(), at, source, size) ? 1 : 0;
    }
    default:
        return 0;
    }
}

// Modifiers go down in bit order, then the key; the modifiers are released before the key is. With
// modifiers 6, bits 1 and 2 hold Control and Shift around the key press.
int FSComm::SendKeystroke(std::uint32_t modifiers, std::int8_t virtualKey) {
    // The keys are meant for the simulator: without a window of the profile's
    // they go to the simulator's own. A window that cannot be brought forward
    // gets none, so that they are not typed into whatever program is in front.
    const platform::WindowHandle target = keyWindow ? keyWindow : simWindow;
    if (!target || !platform::setForegroundWindow(target)) {
        if (!keysRefusedLogged_)
            writeLog("FSComm", "SendKeystroke: the simulator window cannot be brought forward, keystrokes are not sent");
        keysRefusedLogged_ = true;
        return 0;
    }
    // Tab stands where Alt would: bit 0 presses Tab.
    const std::uint8_t keys[3] = {platform::VkTab, platform::VkControl, platform::VkShift};
    // Each send stands to the left of && so that it runs even after an earlier failure. Swapping
    // the operands would skip the releases and could leave a key held down.
    bool sent = true;
    for (int bit = 0; bit < 3; ++bit)
        if (modifiers & (1u << bit)) sent = platform::sendKeyEvent(keys[bit], true, true) && sent;
    // Key codes above 127 arrive as negative numbers; the cast restores them, so -64 becomes 192.
    const auto key = static_cast<std::uint8_t>(virtualKey);
    sent = platform::sendKeyEvent(key, true, false) && sent;
    for (int bit = 0; bit < 3; ++bit)
        if (modifiers & (1u << bit)) sent = platform::sendKeyEvent(keys[bit], false, true) && sent;
    sent = platform::sendKeyEvent(key, false, false) && sent;
    if (!sent) {
        if (!keysRefusedLogged_) writeLog("FSComm", "SendKeystroke: keystrokes are not available");
        keysRefusedLogged_ = true;
        return 0;
    }
    return 1;
}

int FSComm::WriteModuleVariable(const char* name, double value) {
    return moduleChannel_.WriteModuleVariable(name, value);
}

// Nothing reaches the simulator until an exchange. The bytes are copied at once, so the source may
// be reused; 1 means queued, not written.
int FSComm::QueueFSUIPCWrite(std::uint32_t offset, const std::uint8_t* source, std::uint32_t size) {
    int result = 0;
    return fsuipc_.ipcQueueWrite(offset, clampSize(size), source, &result);
}

// Returns the failure code, not a success flag: 0 when the exchange worked.
int FSComm::ExchangeFSUIPC() {
    int result = 0;
    fsuipc_.ipcExchange(&result);
    return result;
}

void FSComm::Wait(std::uint32_t ms) { platform::sleepMs(ms); }

void FSComm::TraceMark(std::uint8_t n) { traceMark(n); }

int FSComm::SendEvent(int elementType, const InputRow* row, std::int32_t value) {
    // Not running is only logged, and the action is still attempted.
    if (!running) writeLog("FSComm", "SendEvent: Simulator is not running");
    if (!row) return 0;
    // The leading :: selects the free function, as the plain name would find this member.
    return ::SendEvent(*this, elementType, *row, value);
}

int FSComm::ConnectModuleChannel() { return moduleChannel_.ConnectModuleChannel(); }

// A connection counts only once a real read has come back. Each failure ends in a disconnect, and
// that includes calling this while already connected, which the client refuses, so call it only on
// a closed connection.
int FSComm::ConnectFSUIPC() {
    TraceMark(30);
    int result = 0;
    if (fsuipc_.ipcConnect(0, &result)) {
        TraceMark(31);
        std::uint8_t clock[3] = {};
        if (fsuipc_.ipcQueueRead(kClockOffset, sizeof clock, clock, &result) && fsuipc_.ipcExchange(&result)) {
            writeLog("FSComm", "FSUIPC OK");
            return 1;
        }
    }
    fsuipc_.ipcDisconnect();
    return 0;
}

void FSComm::openSimulatorProcess(const char* tag, bool keysToSimulator) {
    simWindow = platform::findWindow(simulatorWindowClass(simulator), nullptr);
    // This replaces a window chosen earlier, so keystrokes then go to the simulator's own window.
    if (keysToSimulator) keyWindow = simWindow;
    // Handles and the process id are logged by their low 16 bits only.
    writeLog(tag, "FindWindow = %hx", static_cast<unsigned short>(simWindow));
    processId = platform::windowProcessId(simWindow);
    writeLog(tag, "GetWindowThreadProcessId, proc_id = %hx", static_cast<unsigned short>(processId));
    processHandle.reset(platform::openProcess(processId));
    writeLog(tag, "OpenFSProcess() = 0x%hx", static_cast<unsigned short>(processHandle.get()));
}
