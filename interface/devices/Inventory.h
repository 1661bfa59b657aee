#pragma once
// A device's inventory: one record per input and output element, by element
// type. Every record begins with the element's 16-bit id, the token the element
// stands for (0, NOT_MAPPED, for a position that exists on the hardware but means
// nothing; such an element is never bound). An element's index is the position
// of its record in its array.
//
// A device kind's constructor fills the arrays (usually from constant id lists
// with `records`); the maps (MapBinding.h) write the input bindings; the core's
// input handler reads them; the device's own code keeps the state fields.
#include <cstdint>
#include <span>
#include <vector>

#include "interface/tokens/KRTokens.h"
#include "interface/tokens/MapRows.h"

// The two input rows that an input element triggers, by row position:
// switch 0 = off, 1 = on; rotary 0 = negative, 1 = positive; axis and value use 0
// (their second binding is filled only by a table that names position 1).
struct InputBindings {
    const InputRow* rows[2] = {nullptr, nullptr};

    const InputRow* at(int position) const { return position == 0 || position == 1 ? rows[position] : nullptr; }
    void clear() { rows[0] = rows[1] = nullptr; }
};

struct RotaryRecord {
    std::uint16_t id = 0;
    std::int8_t lastNegative = 0;  // last value reported in the negative direction
    std::int8_t lastPositive = 0;
    InputBindings bindings{};
};

struct SwitchRecord {
    std::uint16_t id = 0;
    std::int8_t state = 0;
    InputBindings bindings{};
};

struct AxisRecord {
    std::uint16_t id = 0;
    std::int16_t value = 0;
    InputBindings bindings{};
};

// Input and output at once: the input side has bindings, the output side keeps
// the last value sent.
struct ValueRecord {
    std::uint16_t id = 0;
    float lastValue = 0;
    InputBindings bindings{};
};

inline constexpr std::uint8_t kLedNotSent = 0xFF;

struct LedRecord {
    std::uint16_t id = 0;
    std::uint8_t state = kLedNotSent;
};

inline constexpr int kDisplayDigits = 6;
inline constexpr std::uint8_t kDigitBlank = 0x0F;
inline constexpr std::uint8_t kDigitNotSent = 0xFF;
inline constexpr std::int32_t kDisplayNotSent = 0xFFFF;

struct DisplayRecord {
    std::uint16_t id = 0;
    std::int8_t digitCount = 0;                          // at most 6
    std::uint8_t leadingZeros = 0;
    std::int8_t positions[kDisplayDigits] = {};          // raw digit position, from the rightmost digit
    std::uint8_t cache[kDisplayDigits] = {kDigitNotSent, kDigitNotSent, kDigitNotSent,
                                          kDigitNotSent, kDigitNotSent, kDigitNotSent};
    std::int32_t lastValue = kDisplayNotSent;
    std::uint8_t enabled = 0;
};

struct LogicRecord {
    std::uint16_t id = 0;
    std::uint8_t state = 0;
};

struct ServoRecord {
    std::uint16_t id = 0;
    std::uint8_t data[3] = {};  // the IBD737 board: data[0] is the servo's value channel
    std::int32_t position = 0;  // the position last sent
};

struct DataRecord {
    std::uint16_t id = 0;
};

// The backlight has no record: every device has one, index 0, answering to
// token 1 (MIP_LIGHT).
inline constexpr std::uint32_t kBacklightId = tok::MIP_LIGHT;

class Inventory {
public:
    std::vector<RotaryRecord> rotaries;
    std::vector<SwitchRecord> switches;
    std::vector<AxisRecord> axes;
    std::vector<ValueRecord> values;
    std::vector<LedRecord> leds;
    std::vector<DisplayRecord> displays;
    std::vector<LogicRecord> logics;
    std::vector<ServoRecord> servos;
    std::vector<DataRecord> data;

    // Records of type R with the ids in `ids`, in that order, every other field
    // at its starting value.
    template <class R>
    static std::vector<R> records(std::span<const std::uint16_t> ids) {
        std::vector<R> out(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) out[i].id = ids[i];
        return out;
    }

    // Index of the first input element of `type` (1, 2, 6, 9) whose id is `id`;
    // -1 when there is none or `type` is no input type.
    int findInput(std::uint32_t id, int type) const;
    // Index of the first output element of `type` (3, 4, 5, 7, 8, 9, 10) whose id
    // is `id`; -1 when there is none. The backlight (5) answers index 0 to id 1.
    int findOutput(std::uint32_t id, int type) const;
    // Number of elements of `type` (1 for the backlight, 0 for an unknown type).
    int count(int type) const;

    // The bindings of input element `index` of `type`; null when there is no
    // such element.
    InputBindings* inputBindings(int type, int index);
    const InputBindings* inputBindings(int type, int index) const;
    // Every input element loses both bindings.
    void clearInputBindings();
};
