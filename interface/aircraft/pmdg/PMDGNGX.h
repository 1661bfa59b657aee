#pragma once
// The PMDG 737 NGX (FSX, Prepar3D): chosen when the simulator has loaded
// "pmdg_737ngx.dll". Its state comes from the add-on's SDK as SimConnect client
// data ("PMDG_NGX_Data", copied into the data block the output rows read); its
// switches go one at a time through the control area ("PMDG_NGX_Control"),
// which the add-on clears when it has taken a control. The SDK does not carry
// the CDUs: their display items are read from the add-on's memory, at places
// that hold for one build of the add-on (SP1C), and placed on two screens.
//
// The add-on broadcasts only when its option file says so; the profile turns
// the option on where it may, and tells the user what to do where it may not.
#include <cstdint>

#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/CduScreen.h"
#include "interface/aircraft/pmdg/PmdgAddOn.h"
#include "interface/aircraft/pmdg/PmdgCduItems.h"

class PMDGNGX final : public AddOnDriver {
public:
    // The SDK's identifiers.
    static constexpr std::uint32_t kDataArea = 0x4E477831, kDataDefinition = 0x4E477832;
    static constexpr std::uint32_t kControlArea = 0x4E477833, kControlDefinition = 0x4E477834;
    static constexpr std::size_t kDataBlockBytes = 670;  // the data area from its byte 4
    static constexpr std::uint32_t kDataAreaOffset = 4;

    // Where the SP1C build keeps its CDUs (offsets from the module's base).
    static constexpr std::uint32_t kCduManagerPointer = 0x2B022;
    static constexpr std::uint32_t kCduManagerExpected = 0x3C8050;
    static constexpr std::uint32_t kCduObjectOffsets[2] = {492, 496};
    static constexpr pmdg::CduObjectLayout kCduLayout{
        .stateA = 1040, .stateB = 1044, .items = 1136, .itemCount = 6740, .messageFlag = 6749};
    static constexpr std::uint32_t kProbeFailed = 0xFFFFFFFF;

    // `ticks`: the composition timer's tick source; the system's unless a test
    // gives its own.
    explicit PMDGNGX(CduCompositionTimer::TickSource ticks = {});
    ~PMDGNGX() override;

    void attach(Aircraft& profile) override;
    void start() override;
    double derive(int row, double value) override;
    std::optional<int> act(int elementType, const InputRow* row, int value) override;
    int poll(int fullRefresh) override;
    // Whether the add-on took the last control is looked at every pass.
    std::uint32_t pollIntervalMs() const override { return poll_interval::kEveryPass; }

    // The option file and what the check did with it.
    pmdg::OptionCheck checkDataBroadcast();

    const char* screenLine(int screen, int line) const;
    std::uint32_t cduAddress(int screen) const { return cduAddress_[screen]; }
    // The control record: the event the add-on has not taken yet (0 when free)
    // and its parameter.
    std::uint32_t pendingEvent() const { return control_[0]; }

private:
    void setUpClientData();
    void probeCdus();

    Aircraft* profile_ = nullptr;

    // The data blocks the output rows read: the add-on's data area and the screens' lines.
    std::uint8_t data_[kDataBlockBytes] = {};
    CduScreenLines lines_[2] = {};
    CduCompositionTimer timer_;
    CduScreen screens_[2];
    pmdg::CduObject cdus_[2];
    std::uint32_t cduAddress_[2] = {};
    std::uint32_t control_[2] = {};  // event, parameter: the add-on's control area layout
    bool dataRequested_ = false;
};
