/*
 * Presents the controller as a fixed set of axes, switches and one lamp, and sends it text lines.
 * The constructor sets identity and tables; markConnected then flags the device as connected and
 * greets it. sendText adds the newline that ends a line.
 */
#include "interface/devices/DeviceIoController.h"

#include <cstring>

namespace {
constexpr std::uint16_t kAxes[] = {
    tok::AXIS_ELEVATOR, tok::AXIS_RUDDER,  tok::AXIS_AILERON, tok::AXIS_THROTTLE,    tok::AXIS_MIXTURE,
    tok::AXIS_PROPELER, tok::AXIS_FLAPS,   tok::AXIS_SPOILER, tok::AXIS_BRAKE_RIGHT, tok::AXIS_BRAKE_LEFT,
};
constexpr std::uint16_t kSwitches[] = {
    tok::SIM_PAUSE,     tok::SIM_RESUME,    tok::CTRL_GEARUP, tok::CTRL_GEARDOWN, tok::CTRL_FLAPSUP,
    tok::CTRL_FLAPSDOWN, tok::CTRL_BRAKES, tok::CTRL_TRIMUP, tok::CTRL_TRIMDOWN,
};
constexpr std::uint16_t kLeds[] = {tok::CTRL_GEARPOS};
}  // namespace

DeviceIoController::DeviceIoController() {
    setModelName("IOC");
    setSerial("0000001");
    hwVersion = 0x0100;
    swVersion = 0x0100;
    side = 0;
    inventory.axes = Inventory::records<AxisRecord>(kAxes);
    inventory.switches = Inventory::records<SwitchRecord>(kSwitches);
    inventory.leds = Inventory::records<LedRecord>(kLeds);
}

int DeviceIoController::markConnected() {
    connected = 1;
    sendGreeting(false, 0);
    return 1;
}

void DeviceIoController::sendText(int, const char* text) {
    if (!text) return;
    char line[130];
    // At most 128 characters are taken, which leaves room for the newline. No terminating zero is
    // needed, because send is given the length.
    const std::size_t n = strnlen(text, sizeof line - 2);
    std::memcpy(line, text, n);
    line[n] = '\n';
    send(line, static_cast<int>(n + 1));
}
