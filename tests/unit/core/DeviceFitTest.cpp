// Which CDU terminals the loaded profile can serve, and what a refused one is told.
#include <gtest/gtest.h>

#include <string>

#include "interface/core/DeviceFit.h"

namespace {

TEST(DeviceFit, TerminalsNeedTheirAircraftAndItsCduLink) {
    struct Case {
        const char* name;
        int kind, profile;
        bool linkReady, firmwareAccepted;
        int reason;
    };
    const Case cases[] = {
        {"737 terminal, iFly 737 with its link up", 11, 7, true, true, FitOk},
        {"737 terminal, iFly 737 before its link is up", 11, 7, false, true, FitNoDataLink},
        {"737 terminal, PMDG 737 NGX with the link", 11, 2, true, true, FitOk},
        {"737 terminal, ProSim737 with the link", 11, 6, true, true, FitOk},
        {"737 terminal, Default: wrong aircraft wins over the link", 11, 0, false, true, FitWrongAircraft},
        {"737 terminal, the 777", 11, 9, true, true, FitWrongAircraft},
        {"777 terminal, PMDG 777X before its link", 12, 9, false, true, FitNoDataLink},
        {"777 terminal, PMDG 777X", 12, 9, true, true, FitOk},
        {"777 terminal, a 737 add-on", 12, 2, true, true, FitWrongAircraft},
        {"A320 terminal, A320 with the link", 13, 10, true, true, FitOk},
        {"A320 terminal, A320 before its link", 13, 10, false, true, FitNoDataLink},
        {"A320 terminal, old firmware even with the link down", 13, 10, false, false, FitFirmware},
        {"A320 terminal, old firmware on another aircraft", 13, 2, true, false, FitFirmware},
        {"A320 terminal, a 737 add-on", 13, 2, true, true, FitWrongAircraft},
        {"a panel fits every profile", 1, 0, false, false, FitOk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deviceFitReason(c.kind, c.profile, c.linkReady, c.firmwareAccepted), c.reason) << c.name;
}

TEST(DeviceFit, TheTextsARefusedTerminalIsSent) {
    EXPECT_STREQ(deviceFitMessage(FitWrongAircraft), "MSG:This device cannot be used on current aircraft !\n");
    EXPECT_EQ(std::string(deviceFitMessage(FitNoDataLink)).rfind("MSG:Not able to perform CDU data link, ", 0), 0u);
    EXPECT_EQ(std::string(deviceFitMessage(FitFirmware)).rfind("MSG:Kestrova CDU needs to be upgraded", 0), 0u);
    EXPECT_EQ(deviceFitMessage(FitOk), nullptr);
}

}  // namespace
