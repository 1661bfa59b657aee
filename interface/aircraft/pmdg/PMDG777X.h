#pragma once
// The PMDG 777X (FSX, Prepar3D): chosen when the simulator has loaded
// "pmdg_777x.dll". It serves the aircraft's three CDUs (left, right, centre)
// and their annunciators to 777 CDU terminals; every input is a simulator event
// of the add-on's. The annunciators come from the SDK's data area
// ("PMDG_777X_Data", received as SimConnect client data); the screens are read
// out of the add-on's memory, from the first of three builds whose layout
// matches, and composed with the 777X's fonts and page rules.
#include <cstdint>

#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/CduScreen.h"
#include "interface/aircraft/pmdg/PmdgAddOn.h"

class PMDG777X final : public AddOnDriver {
public:
    static constexpr std::uint32_t kDataArea = 0x4E477831, kDataDefinition = 0x4E477832;
    static constexpr std::size_t kDataBlockBytes = 540;  // the data area from its byte 0
    static constexpr int kScreens = 3;

    // The builds whose CDUs the profile can read: where the pointer to the CDU
    // objects lies and what it must hold (offsets from the module's base).
    struct Build {
        const char* logText;
        std::uint32_t pointerAt, expected;
    };
    static constexpr Build kBuilds[3] = {
        {"CDU Data Link OK (SP1)", 0x2BC23, 0x45725C},
        {"CDU Data Link OK (SP1B)", 0x2BC53, 0x45729C},
        {"CDU Data Link OK (SP1C)", 0x2BAA3, 0x45729C},
    };
    static constexpr pmdg::CduObjectLayout kCduLayout{
        .stateA = 952, .stateB = 956, .items = 1048, .itemCount = 6652, .messageFlag = 6661};
    static constexpr std::uint32_t kProbeFailed = 0xFFFFFFFF;

    // `ticks`: the composition timer's tick source; the system's unless a test
    // gives its own.
    explicit PMDG777X(CduCompositionTimer::TickSource ticks = {});
    ~PMDG777X() override;

    void attach(Aircraft& profile) override;
    void start() override;
    int poll(int fullRefresh) override;
    // Its composition comes at most every 100 ms; nothing else happens in poll.
    std::uint32_t pollIntervalMs() const override { return timer_.msUntilDue() ? timer_.msUntilDue() : 1; }

    pmdg::OptionCheck checkDataBroadcast();
    const char* screenLine(int screen, int line) const;
    std::uint32_t cduAddress(int screen) const { return cduAddress_[screen]; }

private:
    void probeCdus();

    Aircraft* profile_ = nullptr;
    // The data blocks the output rows read: the add-on's data area and the screens' lines.
    std::uint8_t data_[kDataBlockBytes] = {};
    CduScreenLines lines_[kScreens] = {};
    CduCompositionTimer timer_;
    CduScreen screens_[kScreens];
    pmdg::CduObject cdus_[kScreens];
    std::uint32_t cduAddress_[kScreens] = {};
    bool dataRequested_ = false;
};
