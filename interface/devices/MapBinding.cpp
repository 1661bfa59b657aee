#include "interface/devices/MapBinding.h"

#include <cstring>

#include "interface/tokens/KRTokens.h"

namespace {
MapBindingLog g_log = nullptr;

constexpr std::size_t kTextLimit = 511;  // longest text line copied when a buffer lacks its terminator

bool validTable(const void* table, int count) { return table != nullptr && count > 0; }

// Sends the text that a data row names to one data element. The row's memory is
// sent in place when it holds a terminator; otherwise a terminated copy of it
// goes, so a device never reads past the row's buffer.
bool sendRowText(BindableDevice& device, int index, const LocalBytes& text) {
    if (!text.data || text.length == 0) return false;
    const char* chars = static_cast<const char*>(text.data);
    if (std::memchr(chars, 0, text.length)) {
        device.sendText(index, chars);
        return true;
    }
    char copy[kTextLimit + 1];
    const std::size_t n = text.length < kTextLimit ? text.length : kTextLimit;
    std::memcpy(copy, chars, n);
    copy[n] = 0;
    device.sendText(index, copy);
    return true;
}
}  // namespace

void setMapBindingLog(MapBindingLog log) { g_log = log; }

int LoadInputMap(const InputRow* table, int count, BindableDevice& device) {
    device.inventory.clearInputBindings();
    if (!validTable(table, count)) return 0;
    int bound = 0;
    for (int r = 0; r < count; ++r) {
        const InputRow& row = table[r];
        if (row.token == tok::NOT_MAPPED || row.position > 1) continue;
        for (int p = 0; p < kInputTypeCount; ++p) {
            const int type = input_type(p);
            InputBindings* bindings = device.inventory.inputBindings(type, device.findInput(row.token, type));
            if (!bindings) continue;
            bindings->rows[row.position] = &row;
            ++bound;
        }
    }
    return bound;
}

int LoadOutputMap(const OutputRow* table, int count, BindableDevice& device) {
    if (!validTable(table, count)) return 0;
    ClearOutputMap(table, count, device);
    int bound = 0;
    for (int r = 0; r < count; ++r) {
        const OutputRow& row = table[r];
        if (row.token == tok::NOT_MAPPED) continue;
        for (int p = 0; p < output_type_count(); ++p) {
            const int type = output_type(p);
            const int index = device.findOutput(row.token, type);
            if (index < 0) continue;
            row.bindings.append({.target = &device, .type = static_cast<std::uint8_t>(type), .index = index});
            ++bound;
        }
    }
    return bound;
}

int ClearOutputMap(const OutputRow* table, int count, BindableDevice& device) {
    if (!validTable(table, count)) return 0;
    int removed = 0;
    for (int r = 0; r < count; ++r) removed += table[r].bindings.removeTarget(&device);
    return removed;
}

int UpdateOutput(std::uint32_t token, const OutputRow& row, std::int32_t value) {
    bool textSent = false;
    int served = 0;
    // By position: a device call must not be able to invalidate the walk.
    for (std::size_t i = 0; i < row.bindings.size(); ++i) {
        const OutputBinding binding = row.bindings.begin()[i];
        // Only BindableDevice binds itself (LoadOutputMap), so every target is one.
        BindableDevice& device = *static_cast<BindableDevice*>(binding.target);
        if (g_log) {
            char name[sizeof device.modelName + 1];
            std::memcpy(name, device.modelName, sizeof device.modelName);
            name[sizeof device.modelName] = 0;
            g_log("krinterface_core", "UpdateOutput %-8s=> %-20s, %-8s(%.2d) = %d", name, token_name(token),
                  element_type_name(binding.type), binding.index, value);
        }
        switch (binding.type) {
        case kElementLed:
            device.setLedIfChanged(binding.index, static_cast<std::int8_t>(value));
            break;
        case kElementDisplay:
            device.setDisplayValue(binding.index, value);
            break;
        case kElementBacklight:
            device.setBacklight(value);
            break;
        case kElementLogic:
            device.setModeOutput(binding.index, static_cast<std::int8_t>(value));
            break;
        case kElementServo:
            device.setAuxOutput(binding.index, value);
            break;
        case kElementValue:
            device.setAnalogIfChanged(binding.index, value);
            break;
        case kElementData:
            if (row.parameter != 0 && sendRowText(device, binding.index, row.local)) textSent = true;
            break;
        default:
            break;
        }
        ++served;
    }
    if (textSent) row.parameter = 0;
    return served;
}
