#pragma once
// The PMDG aircraft for Flight Simulator 2020/2024 (the 737 "NG3" and the 777):
// the same SDK for both. The aircraft publishes its state in a client-data
// area, copied into the profile's data block 0, and its CDU screens in one
// area each, composed into the following blocks; it takes one control at a
// time in its control area ({event, parameter}, which it clears when it has
// taken it): the profile's switches and the values set in the MCP windows go
// there. Buttons and CDU keys are plain events of the aircraft (rows of the
// data). Nothing is read from the simulator's memory: the 64-bit simulators
// load no add-on modules.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "interface/aircraft/AddOnDriver.h"
#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/CduScreen.h"
#include "interface/aircraft/pmdg/PmdgCduArea.h"
#include "interface/aircraft/pmdg/PmdgMsfsOptions.h"

namespace pmdg {

inline constexpr std::uint32_t kThirdPartyEvent = 69632;  // the add-ons' events begin here

// One SDK client-data area: its name and the ids the SDK fixes.
struct SdkArea {
    const char* name = "";
    std::uint32_t id = 0;
    std::uint32_t definition = 0;
};

// What tells one aircraft's SDK from the other's.
struct MsfsAddOn {
    const char* logTag = "";
    const char* aircraftName = "";  // in what the user is told
    SdkArea data;
    std::size_t dataBytes = 0;
    SdkArea control;
    std::span<const SdkArea> screens;  // at most 3
    // The options file: the package folders' names begin with `packagePrefix`;
    // `optionKeys` of its [SDK] section must be 1.
    const char* packagePrefix = "";
    std::span<const char* const> optionFiles;
    std::span<const char* const> optionKeys;
    // A Mach number set in the speed window goes as the number times this
    // (the 737 takes hundredths, the 777 thousandths).
    int machFactor = 100;
    bool courseWindows = true;  // the 777 has no course to set
    CduRunFormat runFormat = CduRunFormat::Plain;  // the terminals' (737: no font digit)
};

// The direct-set events of the MCP windows (offsets from kThirdPartyEvent).
inline constexpr std::uint32_t kSetLeftCourse = 14500, kSetRightCourse = 14501, kSetSpeed = 14502,
                               kSetMach = 14503, kSetHeading = 14504, kSetAltitude = 14505,
                               kSetVerticalSpeed = 14506;

}  // namespace pmdg

// The 737's and the 777's SDKs (PMDG737MSFS.cpp, PMDG777MSFS.cpp).
extern const pmdg::MsfsAddOn kPMDG737MSFSAddOn;
extern const pmdg::MsfsAddOn kPMDG777MSFSAddOn;

class PmdgMsfsDriver final : public AddOnDriver {
public:
    // `packageRoots`: where the options file is looked for (the user's
    // simulators' package folders unless a test gives its own).
    explicit PmdgMsfsDriver(const pmdg::MsfsAddOn& addOn,
                            std::vector<std::string> packageRoots = pmdg::msfsPackageRoots());
    ~PmdgMsfsDriver() override;

    void attach(Aircraft& profile) override;
    void start() override;
    int poll(int fullRefresh) override;
    // Everything arrives through the link's dispatch, which wakes the core.
    std::uint32_t pollIntervalMs() const override { return poll_interval::kNone; }
    std::optional<int> act(int elementType, const InputRow* row, int value) override;
    double derive(int row, double value) override;

    const char* screenLine(int screen, int line) const;
    // The control the aircraft has not taken yet (0 when free).
    std::uint32_t pendingEvent() const { return control_[0]; }
    std::uint32_t pendingParameter() const { return control_[1]; }

    // The event and parameter a value set in an MCP window (a value input of
    // `token`) goes as; false for a token without a window to set.
    static bool windowControl(const pmdg::MsfsAddOn& addOn, std::uint32_t token, std::int32_t value,
                              std::uint32_t& event, std::uint32_t& parameter);

private:
    struct Screen;

    void checkOptions();
    void setUpClientData();
    void sendControl(std::uint32_t event, std::uint32_t parameter);

    const pmdg::MsfsAddOn& addOn_;
    const std::vector<std::string> packageRoots_;
    Aircraft* profile_ = nullptr;
    std::vector<std::uint8_t> data_;
    std::size_t dataArrived_ = 0;
    std::size_t dataSizeTold_ = 0;  // the wrong size last logged
    std::vector<std::unique_ptr<Screen>> screens_;
    std::uint32_t control_[2] = {};  // event, parameter: the control area's layout
    bool requested_ = false;
};
