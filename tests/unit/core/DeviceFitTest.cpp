// Which CDU terminals the loaded profile can serve, and what a refused one is told.
#include <gtest/gtest.h>

#include <string>

#include "interface/core/DeviceFit.h"
#include "interface/devices/DeviceKinds.h"

namespace {

// Checks the decision whether a connected terminal may work with the loaded profile, and the text
// that goes with a refusal. The table rows look a profile up by its class name, pass its cdu value
// with the link and firmware flags to deviceFitReason, and compare the reason that comes back. The
// second test feeds such reasons to deviceFitMessage. No state is kept between rows, so their
// order does not matter.
TEST(DeviceFit, TerminalsNeedTheirAircraftAndItsCduLink) {
    struct Case {
        const char* name;
        int kind;
        const char* profile;  // the settings file's class name
        bool linkReady, firmwareAccepted;
        int reason;
    };
    // Rows that fail two conditions at once fix the order of the checks. For the A320 terminal the
    // firmware comes first: on PMDG737NGX, also the wrong aircraft, it still answers FitFirmware.
    // For the 737 terminal the aircraft comes before the link: Default with the link down answers
    // FitWrongAircraft.
    const Case cases[] = {
        {"737 terminal, iFly 737 with its link up", kKindFMT, "IFLY737", true, true, FitOk},
        {"737 terminal, iFly 737 before its link is up", kKindFMT, "IFLY737", false, true, FitNoDataLink},
        {"737 terminal, PMDG 737 NGX with the link", kKindFMT, "PMDG737NGX", true, true, FitOk},
        {"737 terminal, ProSim737 with the link", kKindFMT, "PROSIM737", true, true, FitOk},
        {"737 terminal, Default: wrong aircraft wins over the link", kKindFMT, "Default", false, true,
         FitWrongAircraft},
        {"737 terminal, a 737 that feeds no screen", kKindFMT, "PIC737X", true, true, FitWrongAircraft},
        {"737 terminal, the 777", kKindFMT, "PMDG777X", true, true, FitWrongAircraft},
        {"777 terminal, PMDG 777X before its link", kKindFMT7, "PMDG777X", false, true, FitNoDataLink},
        {"777 terminal, PMDG 777X", kKindFMT7, "PMDG777X", true, true, FitOk},
        {"777 terminal, a 737 add-on", kKindFMT7, "PMDG737NGX", true, true, FitWrongAircraft},
        {"A320 terminal, A320 with the link", kKindFMTA320, "ASA320X", true, true, FitOk},
        {"A320 terminal, A320 before its link", kKindFMTA320, "ASA320X", false, true, FitNoDataLink},
        {"A320 terminal, old firmware even with the link down", kKindFMTA320, "ASA320X", false, false, FitFirmware},
        {"A320 terminal, old firmware on another aircraft", kKindFMTA320, "PMDG737NGX", true, false, FitFirmware},
        {"A320 terminal, a 737 add-on", kKindFMTA320, "PMDG737NGX", true, true, FitWrongAircraft},
        {"a 737 terminal's firmware is not asked", kKindFMT, "IFLY737", true, false, FitOk},
        {"a panel fits every profile", kKindAPL737, "Default", false, false, FitOk},
    };
    for (const Case& c : cases) {
        const ProfileKind* profile = findProfileKindByName(c.profile);
        // Stops here on an unknown class name, because the next line reads profile->cdu.
        ASSERT_NE(profile, nullptr) << c.name;
        EXPECT_EQ(deviceFitReason(c.kind, profile->cdu, c.linkReady, c.firmwareAccepted), c.reason) << c.name;
    }
}

TEST(DeviceFit, TheTextsARefusedTerminalIsSent) {
    EXPECT_STREQ(deviceFitMessage(FitWrongAircraft), "MSG:This device cannot be used on current aircraft !\n");
    // rfind with position 0 can match only at the very start, so this checks the prefix and leaves
    // the rest of the text open.
    EXPECT_EQ(std::string(deviceFitMessage(FitNoDataLink)).rfind("MSG:Not able to perform CDU data link, ", 0), 0u);
    EXPECT_EQ(std::string(deviceFitMessage(FitFirmware)).rfind("MSG:Kestrova CDU needs to be upgraded", 0), 0u);
    // Null, not an empty text: a caller must test for it before building a string.
    EXPECT_EQ(deviceFitMessage(FitOk), nullptr);
}

}  // namespace
