/*
 * Joins map rows to device elements by token and sends changed output values along those joins.
 * Loading an input map stores row pointers in the device's own records, while loading an output
 * map appends device, type and index to the list of each row. UpdateOutput later walks one such
 * list and calls the device method that fits each binding's type. The bindings hold plain device
 * pointers, so a device has to be cleared from the table before it is destroyed.
 */
#include "interface/devices/MapBinding.h"

#include <cstring>

#include "interface/base/Log.h"
#include "interface/tokens/KRTokens.h"

namespace {

constexpr std::size_t kTextLimit = 511;  // longest text line copied when a buffer lacks its terminator

bool validTable(const void* table, int count) { return table != nullptr && count > 0; }

// Sends the text that a data row names to one data element. The row's bytes are
// sent in place when they hold a terminator; otherwise a terminated copy of them
// goes, so a device never reads past the row's buffer.
bool sendRowText(BindableDevice& device, int index, std::span<const std::uint8_t> text) {
    if (text.empty()) return false;
    const char* chars = reinterpret_cast<const char*>(text.data());
    if (std::memchr(chars, 0, text.size())) {
        device.sendText(index, chars);
        return true;
    }
    // Without a terminator the line is cut at 511 bytes: a 600-byte buffer sends its first 511 and
    // the copy's own terminator.
    char copy[kTextLimit + 1];
    const std::size_t n = text.size() < kTextLimit ? text.size() : kTextLimit;
    std::memcpy(copy, chars, n);
    copy[n] = 0;
    device.sendText(index, copy);
    return true;
}

// Whether the row's bytes hold a line (a buffer nothing was composed into yet
// starts with its terminator).
bool holdsText(std::span<const std::uint8_t> text) { return !text.empty() && text[0] != 0; }

}  // namespace

const std::vector<OutputBinding>& OutputBindings::row(int row) const {
    // Static, so that the reference returned for a row outside the table stays valid after the
    // call.
    static const std::vector<OutputBinding> kNone;
    if (row < 0 || row >= rowCount()) return kNone;
    return rows_[static_cast<std::size_t>(row)];
}

void OutputBindings::append(int row, const OutputBinding& binding) {
    if (row < 0 || row >= rowCount()) return;
    rows_[static_cast<std::size_t>(row)].push_back(binding);
}

// Compares addresses, not contents, so two devices of the same model are told apart.
int OutputBindings::removeDevice(const BindableDevice& device) {
    int removed = 0;
    for (std::vector<OutputBinding>& list : rows_)
        removed += static_cast<int>(
            std::erase_if(list, [&device](const OutputBinding& b) { return b.device == &device; }));
    return removed;
}

int LoadInputMap(const InputRow* table, int count, BindableDevice& device) {
    // Cleared before the table is checked, so a null or empty table leaves the device with no
    // input bindings.
    device.inventory.clearInputBindings();
    if (!validTable(table, count)) return 0;
    int bound = 0;
    for (int r = 0; r < count; ++r) {
        const InputRow& row = table[r];
        if (row.token == tok::NOT_MAPPED || row.position > 1) continue;
        for (int p = 0; p < kInputTypeCount; ++p) {
            const int type = input_type(p);
            // A token that this type lacks gives a negative index, and that gives null bindings.
            // The loop goes on through the other types, so one row can bind both a switch and an
            // axis.
            InputBindings* bindings = device.inventory.inputBindings(type, device.findInput(row.token, type));
            if (!bindings) continue;
            // The record keeps the address of the row, so the table must outlive the bindings. Two
            // rows with the same token and position count as two in the result, though only the
            // later one stays.
            bindings->rows[row.position] = &row;
            ++bound;
        }
    }
    return bound;
}

int LoadOutputMap(const OutputRow* table, int count, OutputBindings& bindings, BindableDevice& device) {
    if (!validTable(table, count)) return 0;
    ClearOutputMap(bindings, device);
    int bound = 0;
    // The bindings need their rows before loading: with 8 lists and a table of 10, rows 8 and 9
    // stay unbound, and a table never reset to a size binds nothing.
    for (int r = 0; r < count && r < bindings.rowCount(); ++r) {
        const OutputRow& row = table[r];
        if (row.token == tok::NOT_MAPPED) continue;
        for (int p = 0; p < output_type_count(); ++p) {
            const int type = output_type(p);
            const int index = device.findOutput(row.token, type);
            if (index < 0) continue;
            bindings.append(r, {.device = &device, .type = static_cast<std::uint8_t>(type), .index = index});
            ++bound;
        }
    }
    return bound;
}

int ClearOutputMap(OutputBindings& bindings, BindableDevice& device) { return bindings.removeDevice(device); }

int UpdateOutput(std::uint32_t token, const OutputRow& row, const std::vector<OutputBinding>& bindings,
                 std::int32_t value, double& textMark, std::span<const std::uint8_t> text, bool changed,
                 bool refresh) {
    // Both are settled before the walk and the mark is cleared only after it, so every terminal
    // bound to the row gets the same line.
    const bool marked = changed && textMark != 0;
    const bool resendable = refresh && holdsText(text);
    bool textSent = false;
    int served = 0;
    // By position: a device call must not be able to invalidate the walk.
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        // A copy, because a reference into the list would dangle if a device call made the list
        // grow.
        const OutputBinding binding = bindings[i];
        BindableDevice& device = *binding.device;
        if (device.outputsHeld) continue;
        const bool refreshing = refresh && device.refreshPending;
        if (!changed && !refreshing) continue;
        const bool sendText = marked || (resendable && device.refreshPending);
        char name[sizeof device.modelName + 1];
        // The name is copied at its full array size and ended here, so %s stops even when the name
        // fills the array.
        std::memcpy(name, device.modelName, sizeof device.modelName);
        name[sizeof device.modelName] = 0;
        writeLog("krinterface_core", "UpdateOutput %-8s=> %-20s, %-8s(%.2d) = %d", name, token_name(token),
                 element_type_name(binding.type), binding.index, value);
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
            if (sendText && sendRowText(device, binding.index, text)) textSent = true;
            break;
        default:
            break;
        }
        // Counts a data binding too when no text was due; held devices and those with nothing to
        // get were skipped above.
        ++served;
    }
    if (textSent) textMark = 0;
    return served;
}
