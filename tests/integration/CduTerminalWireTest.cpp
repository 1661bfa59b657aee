// CDU screens end to end: a profile composes its screens, the core's output pass
// sends the marked lines, and virtual 737 CDU terminals on real loopback
// connections show them. The profile is this test's own; the link plays a
// simulator that is running.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CduTerminal.h"
#include "TestFolder.h"
#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/CduScreen.h"
#include "interface/base/Log.h"
#include "interface/base/Settings.h"
#include "interface/core/Core.h"
#include "interface/net/SocketMgr.h"
#include "interface/simlink/FSComm.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

// The captain's and the first officer's screens: the profile's data blocks 0 and 1.
constexpr OutputRow kOutputs[] = {
    KR_CDU_SCREEN_ROWS(0, CDU1),
    KR_CDU_SCREEN_ROWS(1, CDU2),
};
static_assert(std::size(kOutputs) == 28);
constexpr RowSet kScreenSets[] = {{.name = "screens", .outputs = kOutputs}};
constexpr const char* kScreenTable[] = {"screens"};
constexpr SimulatorLayout kScreenLayouts[] = {{.inputSets = kScreenTable, .outputSets = kScreenTable}};
constexpr ProfileData kScreenData{.name = "screens", .layouts = kScreenLayouts, .sets = kScreenSets};

// A 737 add-on's driver as the add-ons' drivers work: it composes its two
// screens at most every 100 ms once its CDU link is up, from a page the test sets.
class ScreenDriver : public AddOnDriver {
public:
    struct Page {
        std::string title = "ACT RTE 1";
        int originColour = 2;
        std::string scratchpad;
    };

    ScreenDriver() : screens_{CduScreen(lines_[0]), CduScreen(lines_[1])} {}
    void attach(Aircraft& profile) override {
        profile_ = &profile;
        profile.blocks.add(lines_[0]);
        profile.blocks.add(lines_[1]);
    }
    int poll(int) override {
        if (!profile_->cduLinkReady || !timer_.due()) return 0;
        for (int s = 0; s < 2; ++s) {
            CduScreen& screen = screens_[s];
            screen.begin();
            screen.write(0, static_cast<int>(24 - page.title.size()) / 2, page.title);
            screen.write(1, 1, "ORIGIN");
            screen.write(1, 19, "DEST");
            screen.write(2, 0, s == 0 ? "KSEA" : "KPDX");
            screen.addRun(2, {.colour = page.originColour, .column = 0, .length = 4});
            screen.write(2, 20, "KSFO");
            screen.addRun(2, {.colour = 1, .column = 20, .length = 4});
            screen.write(13, 0, page.scratchpad);
            screen.publish(profile_->parameters, kCduLineCount * s);
        }
        ++compositions;
        return 1;
    }

    Page page;
    int compositions = 0;

private:
    Aircraft* profile_ = nullptr;
    CduScreenLines lines_[2] = {};
    CduScreen screens_[2];
    CduCompositionTimer timer_;
};

// A simulator that is running and reports nothing but the profile's own rows.
class RunningLink : public FSComm {
public:
    RunningLink() : FSComm(Simulator::FSX) {
        running = 1;
        titleChanged = 1;
    }
    void SetDataDefinition(const OutputRow* table, int count) override { AllocateValues(table, count); }
    int ReadOutputs() override {
        DecodeOutputs(true);
        return 1;
    }
    int CheckConnection() override { return 1; }
};

using Terminal = krtest::CduTerminal;

std::string padded(const std::string& text) {
    std::string s = text;
    s.resize(24, ' ');
    return s;
}

class CduTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        settings() = Settings{};
        std::filesystem::create_directory("logs");
        settings().loggingSwitch = 1;
        openLog();
        core.setLinkFinder([] { return std::make_unique<RunningLink>(); });
        core.setProfileMaker([this](FSComm&) -> std::unique_ptr<Aircraft> {
            auto screens = std::make_unique<ScreenDriver>();
            driver = screens.get();
            auto made = std::make_unique<Aircraft>(kScreenData, std::move(screens));
            made->profileId = 2;  // a 737 add-on whose screens the 737 terminals show
            made->init();
            profile = made.get();
            return made;
        });
        listener = std::make_unique<SocketMgr>(0);
        listener->setDiscoveryPort(0);
        listener->onAccept = [this](platform::SocketHandle socket) { return core.handOffSocket(socket); };
        listener->start();
        ASSERT_TRUE(until([this] { return listener->boundPort() != 0; }, false));
        // Linked, then the aircraft loaded.
        ASSERT_TRUE(until([this] { return profile != nullptr; }));
    }
    void TearDown() override {
        core.devices().destroyAll();
        terminals.clear();
        listener.reset();
        closeLog();
        settings() = Settings{};
    }

    // Runs passes of the main loop (when `passes`) until `condition` holds.
    bool until(const std::function<bool()>& condition, bool passes = true, int timeoutMs = 10000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition()) {
            if (Clock::now() > end) return false;
            if (passes)
                core.runLoopPass();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    Terminal& connect(int side = 0) {
        vdev::Options options;
        options.model = "FMT";
        options.port = listener->boundPort();
        options.type = side;
        terminals.push_back(std::make_unique<Terminal>(options));
        EXPECT_TRUE(terminals.back()->device().connect());
        return *terminals.back();
    }
    bool shows(Terminal& t, int line, const std::string& text) {
        return until([&] { return t.text(line) == padded(text); });
    }
    // Lets the profile compose `count` more times (and the passes after them send).
    void composeMore(int count) {
        const int target = driver->compositions + count;
        until([&] { return driver->compositions >= target; });
        for (int i = 0; i < 5; ++i) core.runLoopPass();
    }

    TestFolder folder;
    Core core;
    Aircraft* profile = nullptr;
    ScreenDriver* driver = nullptr;
    std::unique_ptr<SocketMgr> listener;
    std::vector<std::unique_ptr<Terminal>> terminals;
};

TEST_F(CduTerminal, RefusedUntilTheProfilesLinkIsReadyThenShowsTheScreen) {
    Terminal& early = connect();
    ASSERT_TRUE(until([&] { return early.device().peerClosed(); }));
    EXPECT_EQ(early.message(),
              "Not able to perform CDU data link, please retry in few seconds. If you receive this message again "
              "please check if your aircraft version is supported. For more information please read the FAQ on KR "
              "website.");
    for (const std::string& line : early.received()) EXPECT_NE(line.rfind("LINE02", 0), 0u) << line;

    profile->cduLinkReady = 1;
    Terminal& cdu = connect();
    ASSERT_TRUE(shows(cdu, 0, "       ACT RTE 1")) << cdu.text(0);
    ASSERT_TRUE(shows(cdu, 2, "KSEA                KSFO"));
    EXPECT_EQ(cdu.text(1), padded(" ORIGIN            DEST"));
    EXPECT_EQ(cdu.colours(2), "222200000000000000001111");
    EXPECT_FALSE(cdu.device().peerClosed());
}

TEST_F(CduTerminal, OnlyChangedLinesGoOutAndALateTerminalGetsTheWholeScreen) {
    profile->cduLinkReady = 1;
    Terminal& cdu = connect();
    ASSERT_TRUE(shows(cdu, 2, "KSEA                KSFO"));
    // Every line of the screen once, after the greeting; nothing more while the
    // page stays (several compositions later).
    const auto screenLines = [](const std::vector<std::string>& lines, std::size_t from = 0) {
        std::vector<std::string> out;
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].rfind("LINE", 0) == 0) out.push_back(lines[i]);
        return out;
    };
    ASSERT_TRUE(until([&] { return screenLines(cdu.received()).size() >= 4 + 14; }));
    composeMore(3);
    const std::vector<std::string> first = screenLines(cdu.received());
    ASSERT_EQ(first.size(), 4u + 14u);  // greeting, then the screen
    EXPECT_EQ(first[4 + 2], "LINE02:KSEA                KSFO;C20004;C12004");

    // A colour alone changes: that one line goes out.
    const std::size_t before = cdu.received().size();
    driver->page.originColour = 4;
    ASSERT_TRUE(until([&] { return cdu.colours(2) == "444400000000000000001111"; }));
    composeMore(3);
    EXPECT_EQ(screenLines(cdu.received(), before), std::vector<std::string>{"LINE02:KSEA                KSFO;C40004;C12004"});
    // Sent lines are unmarked; the second screen's, with no terminal to show
    // them yet, stay marked.
    EXPECT_EQ(std::count(profile->parameters.begin(), profile->parameters.begin() + 14, 1.0), 0);
    EXPECT_EQ(std::count(profile->parameters.begin() + 14, profile->parameters.end(), 1.0), 14);

    // A terminal that comes now gets the screen as it stands, and the first
    // officer's terminal the second screen.
    Terminal& late = connect();
    Terminal& firstOfficer = connect(1);
    EXPECT_TRUE(shows(late, 0, "       ACT RTE 1"));
    EXPECT_TRUE(shows(late, 2, "KSEA                KSFO"));
    EXPECT_EQ(late.colours(2), "444400000000000000001111");
    EXPECT_TRUE(shows(firstOfficer, 2, "KPDX                KSFO"));

    // Typed into the scratchpad: every terminal shows it.
    driver->page.scratchpad = "KBFI";
    EXPECT_TRUE(shows(cdu, 13, "KBFI"));
    EXPECT_TRUE(shows(late, 13, "KBFI"));
    EXPECT_TRUE(shows(firstOfficer, 13, "KBFI"));
}

}  // namespace
