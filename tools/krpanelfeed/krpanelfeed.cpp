// krpanelfeed: plays KRInterface's side for the control panel. It publishes a
// control-panel block with the fields given (through KRInterface's own
// publication code), owns a window of class "KRINTERFACE" titled
// "KRInterface", prints the panel's requests, and applies a side choice to the
// block and publishes again, as KRInterface does once a device is served.
//
//   krpanelfeed SECONDS [fs9=PATH] [fsx=PATH] [active=N] [title=TEXT] [profile=N]
//               [device=SLOT,NAME,HW,SW,SIDE]...
//
// Prints "profile N" and "side SLOT SIDE" lines; ends after SECONDS or on WM_CLOSE.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interface/panelblock/PanelMemory.h"
#include "interface/panelblock/PanelProtocol.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace {

int pendingSlot = -1, pendingSide = 0;
PanelMemory panel;

PanelBlock& panelBlock() { return panel.block(); }

bool addDevice(const char* row) {
    char name[128] = {};
    int slot = 0, side = 0;
    unsigned hw = 0, sw = 0;
    if (std::sscanf(row, "%d,%127[^,],%x,%x,%d", &slot, name, &hw, &sw, &side) != 5 || slot < 0 || slot > 15)
        return false;
    panelBlock().setDeviceRow(slot, name, hw, sw, static_cast<std::uint32_t>(side));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: krpanelfeed SECONDS [fs9=PATH] [fsx=PATH] [active=N] [title=TEXT] "
                             "[profile=N] [device=SLOT,NAME,HW,SW,SIDE]...\n");
        return 1;
    }
    const long seconds = std::strtol(argv[1], nullptr, 10);
    if (!panel.openPanelMemory()) {
        std::fprintf(stderr, "krpanelfeed: cannot create the block\n");
        return 1;
    }
    int devices = 0;
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "fs9=", 4) == 0) panelBlock().setSimulatorPath(Simulator::FS2004, a + 4);
        else if (std::strncmp(a, "fsx=", 4) == 0) panelBlock().setSimulatorPath(Simulator::FSX, a + 4);
        else if (std::strncmp(a, "active=", 7) == 0) panelBlock().setActiveSimulatorCode(static_cast<std::uint8_t>(std::atoi(a + 7)));
        else if (std::strncmp(a, "title=", 6) == 0) panelBlock().setAircraftTitle(a + 6);
        else if (std::strncmp(a, "profile=", 8) == 0) panelBlock().setProfileId(std::atoi(a + 8));
        else if (std::strncmp(a, "device=", 7) == 0 && addDevice(a + 7)) ++devices;
        else {
            std::fprintf(stderr, "krpanelfeed: cannot read %s\n", a);
            return 1;
        }
    }
    panelBlock().setDeviceCount(static_cast<std::uint8_t>(devices));

    bool quit = false;
    platform::WindowHandle window = platform::createWindow(
        {kInterfaceClass, 0, 0}, kInterfaceTitle,
        [&](platform::WindowHandle, std::uint32_t msg, std::uintptr_t w, std::intptr_t l) -> std::optional<std::intptr_t> {
            if (msg == MsgProfileChoice) {
                std::printf("profile %d\n", static_cast<int>(w));
                std::fflush(stdout);
                return 0;
            }
            if (msg == MsgSideChoice) {
                std::printf("side %d %d\n", static_cast<int>(w), static_cast<int>(l));
                std::fflush(stdout);
                pendingSlot = static_cast<int>(w);
                pendingSide = static_cast<int>(l);
                return 0;
            }
            if (msg == platform::MsgClose) {
                quit = true;
                return 0;
            }
            return std::nullopt;
        });
    if (!window) {
        std::fprintf(stderr, "krpanelfeed: cannot create the window\n");
        return 1;
    }
    panel.publishPanel();
    const std::uint32_t start = platform::tickCount();
    while (!quit && platform::tickCount() - start < static_cast<std::uint32_t>(seconds) * 1000u) {
        if (pendingSlot >= 0 && panelBlock().rowOccupied(pendingSlot)) {
            panelBlock().setDeviceSide(pendingSlot, static_cast<std::uint32_t>(pendingSide));
            panel.publishPanel();
        }
        pendingSlot = -1;
        // The panel may have come later: tell it once it is there.
        if (!panel.panelWindow()) panel.publishPanel();
        platform::pumpOneMessage();
        platform::sleepMs(5);
    }
    platform::destroyWindow(window);
    panel.closePanelMemory();
    return 0;
}
