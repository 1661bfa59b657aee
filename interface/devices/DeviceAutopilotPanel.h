#pragma once
// The 737 autopilot panel (kind APL737, first generation): mode keys and their
// lamps, six numeric windows, seven knobs, and the symbol between the speed and
// vertical-speed windows (digit position 7).
#include <cstdint>
#include <span>

#include "interface/devices/USBHIDDevice.h"

class DeviceAutopilotPanel : public USBHIDDevice {
public:
    static constexpr int kSymbolPosition = 7;

    DeviceAutopilotPanel();

    // The panel reports vertical speed and altitude in hundreds: value events of
    // inputs 1 and 2 are multiplied by 100.
    void pollInputs(const InputHandler& handler) override;
    // 0 mach, 1 negative VS, 2 VS hidden, 3 speed hidden, 4 powered (nothing),
    // 5 operating mode (channel 2).
    void setModeOutput(int index, int value) override;

    // The code shown at the symbol position for the current flags.
    int symbolCode() const;

protected:
    DeviceAutopilotPanel(const char* model, const char* displayName, std::span<const std::uint16_t> switches,
                         bool dropUnmappedSwitches);

private:
    void updateSymbol();

    bool dropUnmapped_;
    bool mach_ = false;
    bool negativeVs_ = false;
    bool vsHidden_ = true;
    bool speedHidden_ = false;
};
