/*
 * Turns a value reported by a device element into simulator calls, made through the DataSource
 * passed in. SendEvent chooses by the row's action kind and then by element type. Offset and
 * memory rows go on to PerformOperation or PerformStepping, which read the present value, work out
 * the new one and write it back; the other kinds send straight to the simulator. Nothing is kept
 * between calls, so a step starts from what the source reads at that moment. When an action
 * repeats, the last repeat gives the result.
 */
#include "interface/tokens/InputActions.h"

#include <bit>

#include "interface/tokens/OutputDecoding.h"

namespace {
constexpr std::uint32_t kBytes = 4;
constexpr std::uint32_t kPulsePauseMs = 100;
constexpr std::uint8_t kPulseMark = 34;

// Keeps the promise made to DataSource that byte counts are at most 4, the size of the buffers
// here.
std::uint32_t clampSize(std::uint32_t size) { return size < kBytes ? size : kBytes; }

// Bytes beyond `size`, or that could not be read, stay zero. There is no sign extension: a single
// byte 0xFF gives 255, and steppingValue restores the sign where the row asks for it.
std::uint32_t readValue(DataSource& source, int kind, std::uint32_t address, std::uint32_t size) {
    std::uint8_t bytes[kBytes] = {};
    source.ReadSource(kind, address, bytes, clampSize(size));
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Shifts put the low byte first whatever the host's byte order, the inverse of readValue. A
// shorter write then sends just the low bytes: 0x1FF with size 1 goes out as 0xFF.
void toBytes(std::uint32_t value, std::uint8_t (&bytes)[kBytes]) {
    for (std::uint32_t i = 0; i < kBytes; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

int writeValue(DataSource& source, int kind, std::uint32_t address, std::uint32_t size, std::uint32_t value) {
    std::uint8_t bytes[kBytes];
    toBytes(value, bytes);
    return source.WriteSource(kind, address, bytes, clampSize(size));
}

// Pulse: low, high, low again, each a separate FSUIPC exchange 100 ms apart.
int pulse(DataSource& source, const OffsetAction& action, std::uint32_t x, std::uint32_t mask) {
    source.TraceMark(kPulseMark);
    // The other bits come from the one read before the pulse and are repeated in all three writes:
    // x = 5 with mask 2 gives 5, 7, 5.
    const std::uint32_t levels[] = {x & ~mask, x | mask, x & ~mask};
    const std::uint32_t n = clampSize(action.size);
    int result = 0;
    for (std::uint32_t level : levels) {
        std::uint8_t bytes[kBytes];
        toBytes(level, bytes);
        source.QueueFSUIPCWrite(action.address, bytes, n);
        // Blocks the caller, so the three levels take at least 300 ms together. `bytes` lives for
        // one pass, which is why the write is queued and exchanged within the same pass.
        source.Wait(kPulsePauseMs);
        result = source.ExchangeFSUIPC();
    }
    return result;
}

// The value held in the raw bytes, as the stepping layout's value type says.
float steppingValue(const OffsetAction& action, std::uint32_t raw) {
    // Narrowing first restores the sign: raw 0xFFFF with size 2 is -1 as kStepSigned, but 65535 in
    // the default case. A float uses all four raw bytes.
    switch (action.valueType) {
    case kStepFloat:
        return std::bit_cast<float>(raw);
    case kStepSigned:
        if (action.size == 1) return static_cast<float>(static_cast<std::int8_t>(raw & 0xFF));
        if (action.size == 2) return static_cast<float>(static_cast<std::int16_t>(raw & 0xFFFF));
        return static_cast<float>(static_cast<std::int32_t>(raw));
    default:
        return static_cast<float>(static_cast<std::int32_t>(raw));
    }
}
// An event with its parameters: a switch or knob sends the row's, once a
// detent; an axis or a value element its value as the first.
int sendWithParameters(DataSource& source, int elementType, const EventAction& event, std::int32_t value) {
    if (elementType == kElementAxis || elementType == kElementValue) {
        // The row is constant, so the value goes into a copy; the parameters after the first keep
        // the row's values.
        EventAction withValue = event;
        withValue.parameters[0] = static_cast<std::uint32_t>(value);
        return source.TransmitEventParameters(withValue);
    }
    if (elementType != kElementRotary && elementType != kElementSwitch) return 0;
    int result = 0;
    for (int i = repeatCount(value); i > 0; --i) result = source.TransmitEventParameters(event);
    return result;
}
// What a dataref, local-variable or input-event row writes: a switch its `on`
// or `off` as it stands, a value element or an axis its value times `scale`;
// false for other elements, which write nothing.
bool writtenValue(int elementType, const DatarefWrite& write, std::int32_t value, double& out) {
    if (elementType == kElementSwitch) {
        out = value ? write.on : write.off;
        return true;
    }
    if (elementType != kElementAxis && elementType != kElementValue) return false;
    out = static_cast<double>(value) * write.scale;
    return true;
}
}  // namespace

int repeatCount(std::int32_t value) {
    // Widened before the sign change, because the lowest 32-bit value has no positive counterpart
    // in 32 bits. 0 gives 1, -3 gives 3 and 500 gives 128.
    const std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
    if (magnitude < 1) return 1;
    return magnitude > kMaxRepeats ? kMaxRepeats : static_cast<int>(magnitude);
}

int PerformOperation(DataSource& source, int kind, const OffsetAction& action, std::int32_t argument) {
    std::uint32_t x = readValue(source, kind, action.address, action.size);
    // The remainder keeps the shift below 32, beyond which it would be undefined. The cycle and
    // write operations read the operand differently and do not use the mask.
    const std::uint32_t mask = 1u << (action.operand % 32);
    switch (action.operation) {
    case kOpSetBit:
        x |= mask;
        break;
    case kOpClearBit:
        x &= ~mask;
        break;
    case kOpToggleBit:
        x ^= mask;
        break;
    case kOpFollow:
        x = argument != 0 ? (x | mask) : (x & ~mask);
        break;
    case kOpPulse:
        return pulse(source, action, x, mask);
    case kOpCycle: {
        // The operand packs two bytes, the maximum lowest and the step above it: 0x0103 counts 0,
        // 1, 2, 3 and back to 0. Passing the maximum restarts at 0, whatever the excess.
        const std::uint32_t maximum = action.operand & 0xFF;
        const std::uint32_t step = (action.operand >> 8) & 0xFF;
        x += step;
        if (x > maximum) x = 0;
        break;
    }
    case kOpWrite:
        x = action.operand;
        break;
    default:
        return 0;
    }
    return writeValue(source, kind, action.address, action.size, x);
}

std::int32_t PerformStepping(DataSource& source, int kind, const OffsetAction& action, std::int32_t steps) {
    // The value is read at one address and written at another, which the row may set differently.
    float c = steppingValue(action, readValue(source, kind, action.readAddress, action.size));
    float d = static_cast<float>(steps);
    // Five detents move 5 steps, six move 12.
    if (steps > 5 || steps < -5) d = 2 * d;  // fast turning moves twice as far
    c = c + d * action.step;
    // With wrap, the maximum and minimum are neighbours one step apart. For 0 to 359 with step 1,
    // 361 becomes 361 - 359 + 0 - 1 = 1, and -1 becomes -1 - 0 + 359 + 1 = 359. Without wrap the
    // value stops at the limit.
    if (c > action.maximum) c = action.wrap ? c - action.maximum + action.minimum - action.step : action.maximum;
    if (c < action.minimum) c = action.wrap ? c - action.minimum + action.maximum + action.step : action.minimum;
    const std::uint32_t raw =
        action.valueType == kStepFloat ? std::bit_cast<std::uint32_t>(c) : static_cast<std::uint32_t>(truncateToInt32(c));
    writeValue(source, kind, action.writeAddress, action.size, raw);
    // This is the new value, not the write's result, so for a stepping row 0 can be a valid
    // position.
    return truncateToInt32(c);
}

int SendEvent(DataSource& source, int elementType, const InputRow& row, std::int32_t value) {
    switch (row.actionKind) {
    case kActionSimEvent:
        // Rows with parameters take the other send call for every element type and never reach the
        // plain event below.
        if (row.event.parameterCount > 0) return sendWithParameters(source, elementType, row.event, value);
        if (elementType == kElementRotary || elementType == kElementSwitch) {
            int result = 0;
            for (int i = repeatCount(value); i > 0; --i)
                result = source.TransmitEvent(row.event.controlNumber, row.event.eventParameter);
            return result;
        }
        if (elementType == kElementAxis || elementType == kElementValue)
            return source.TransmitEvent(row.event.controlNumber, value);
        return 0;
    case kActionFSUIPC:
    case kActionSimMemory:
        if (elementType == kElementSwitch) {
            // A switch drives only the operation layout; a stepping row has no
            // operation to perform.
            if (row.offset.mode != kModeOperation) return 0;
            return PerformOperation(source, row.actionKind, row.offset, value);
        }
        if (elementType == kElementRotary) {
            if (row.offset.mode != kModeOperation) return PerformStepping(source, row.actionKind, row.offset, value);
            // Needed because repeatCount turns 0 into 1, which would perform the operation for a
            // knob that did not move.
            if (value == 0) return 0;
            int result = 0;
            // The argument is 1 for either direction, so a follow operation sets its bit whichever
            // way the knob turns.
            for (int i = repeatCount(value); i > 0; --i)
                result = PerformOperation(source, row.actionKind, row.offset, 1);
            return result;
        }
        return 0;
    case kActionKeystroke: {
        const auto key = static_cast<std::int8_t>(row.keystroke.virtualKey & 0xFF);
        const std::uint32_t modifiers = row.keystroke.modifiers & 0xFF;
        int result = 0;
        for (int i = repeatCount(value); i > 0; --i) result = source.SendKeystroke(modifiers, key);
        return result;
    }
    case kActionModule:
        if (elementType != kElementSwitch || !row.variableName) return 0;
        return source.WriteModuleVariable(row.variableName, static_cast<double>(value));
    case kActionCommand: {
        if (!row.command) return 0;
        if (elementType != kElementRotary && elementType != kElementSwitch) return 0;
        int result = 0;
        // A switch that reports 0 still runs the command once, since repeatCount never returns
        // less than 1.
        for (int i = repeatCount(value); i > 0; --i) result = source.RunCommand(row.command);
        return result;
    }
    case kActionDataref: {
        double written = 0;
        if (!row.dataref.path || !writtenValue(elementType, row.write, value, written)) return 0;
        // A dataref takes a float, so the value is narrowed here; local variables and input events
        // receive the double.
        return source.WriteDataref(row.dataref, static_cast<float>(written));
    }
    case kActionLocalVariable: {
        double written = 0;
        if (!row.localVariable || !writtenValue(elementType, row.write, value, written)) return 0;
        return source.WriteLocalVariable(row.localVariable, written);
    }
    case kActionInputEvent: {
        double written = 0;
        if (!row.inputEvent || !writtenValue(elementType, row.write, value, written)) return 0;
        return source.SetInputEvent(row.inputEvent, written);
    }
    default:
        return 0;  // kinds 6, 7, 9, 10 and unknown kinds do nothing
    }
}
