/*
 * Drives a CDU that talks in text lines. The constructor fills the inventory from the first CDU's
 * tables and keeps only pointers to the other two, so those must outlive the device. afterIdentify
 * replaces just the ids in the records, so the indexes of keys, LEDs and lines stay as they were.
 */
#include "interface/devices/DeviceFmcTerminal.h"

#include <cstring>

#include "interface/base/Log.h"

DeviceFmcTerminal::DeviceFmcTerminal(const char* displayName, const char* model, const CduTables& first,
                                     const CduTables* second, const CduTables* third)
    : second_(second), third_(third) {
    setDisplayName(displayName);
    setModelName(model);
    setSerial("0000001");
    hwVersion = 0x0100;
    swVersion = 0x0100;
    side = 0;
    inventory.switches = Inventory::records<SwitchRecord>(first.keys);
    inventory.leds = Inventory::records<LedRecord>(first.leds);
    inventory.data = Inventory::records<DataRecord>(first.data);
}

int DeviceFmcTerminal::markConnected() {
    connected = 1;
    sendGreeting(true, 1);
    return 1;
}

void DeviceFmcTerminal::pollInputs(const InputHandler& handler) {
    int type = 0, index = 0, value = 0;
    if (!readEvent(type, index, value) || !handler) return;
    handler(*this, type, index, value);
    // The terminal reports presses only; CLR must also be seen released.
    if (type == kElementSwitch && index == kClrKey) handler(*this, kElementSwitch, kClrKey, 0);
}

void DeviceFmcTerminal::sendText(int, const char* text) {
    if (!text) return;
    // Room for 127 characters, the newline and a terminating zero. The zero is not sent, longer
    // text is cut, and an empty text still sends its newline.
    char line[kMaxText + 2];
    const std::size_t n = strnlen(text, kMaxText);
    std::memcpy(line, text, n);
    line[n] = '\n';
    line[n + 1] = 0;
    send(line, static_cast<int>(n + 1));
    if (settings.cduLineLogging) {
        // The line has already gone to send, so the edits below change only the logged copy.
        line[n] = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (line[i] == '%') line[i] = '$';
        writeLog("DeviceFmcTerminal", "%s", line);
    }
}

void DeviceFmcTerminal::afterIdentify() {
    // Side 0, and a side whose table is null, keep the first CDU's ids.
    const CduTables* tables = side == 1 ? second_ : side == 2 ? third_ : nullptr;
    if (!tables) return;
    auto apply = [](auto& records, std::span<const std::uint16_t> ids) {
        for (std::size_t i = 0; i < records.size() && i < ids.size(); ++i) records[i].id = ids[i];
    };
    apply(inventory.switches, tables->keys);
    apply(inventory.leds, tables->leds);
    apply(inventory.data, tables->data);
}
