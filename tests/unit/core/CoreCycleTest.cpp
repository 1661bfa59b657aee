// The core cycle on fakes: a link that plays the simulator, a profile with a
// small table of its own, and devices whose outputs and inputs the test sees.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "TestLog.h"
#include "devices/DeviceTestSupport.h"
#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/CduScreen.h"
#include "interface/core/Core.h"
#include "interface/devices/DeviceFmcTerminal737.h"
#include "interface/devices/DeviceKinds.h"
#include "interface/simlink/SimVariables.h"
#include "platform/Clock.h"

namespace {

using Calls = std::vector<std::string>;

// The simulator as the link reports it: values by output row, events sent to
// it, and whether it is still there.
class FakeLink : public FSComm {
public:
    FakeLink() : FSComm(Simulator::FSX) { running = 1; }

    void SetDataDefinition(const OutputRow* table, int count) override { AllocateValues(table, count); }
    int ReadOutputs() override {
        DecodeOutputs(true);
        for (const auto& [row, value] : reported) SetCurrent(row, value);
        return 1;
    }
    int CheckConnection() override { return alive; }
    std::uint32_t pollIntervalMs() const override { return interval; }
    int TransmitEvent(std::uint32_t control, std::int32_t parameter) override {
        events.push_back(std::to_string(control) + " " + std::to_string(parameter));
        return 1;
    }

    std::vector<std::pair<int, double>> reported;
    Calls events;
    int alive = 1;
    std::uint32_t interval = poll_interval::kNone;
};

// Output rows: a lamp, a display and a value the profile computes itself.
constexpr OutputRow kOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_CMDA, .address = 1, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDGSEL, .address = 2, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceProfile, .token = tok::MCP_NEGVS},
};
// Input rows: CMD A on its release, the heading knob both ways, CMD B handed
// to the profile, and the throttle axis.
constexpr InputRow kInputs[] = {
    {.actionKind = kActionSimEvent, .token = tok::MCP_CMDA, .position = 0, .event = {.controlNumber = 65580}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_HDGSEL, .position = 1, .event = {.controlNumber = 65879}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_HDGSEL, .position = 0, .event = {.controlNumber = 65880}},
    {.actionKind = kActionProfile, .token = tok::MCP_CMDB, .position = 1, .profile = {.number = 7}},
    {.actionKind = kActionSimEvent, .token = tok::AXIS_THROTTLE, .position = 0, .event = {.controlNumber = 65697}},
};

constexpr RowSet kFakeSets[] = {{.name = "fake", .inputs = kInputs, .outputs = kOutputs}};
constexpr const char* kFakeTable[] = {"fake"};
constexpr SimulatorLayout kFakeLayouts[] = {{.inputSets = kFakeTable, .outputSets = kFakeTable}};
constexpr ProfileData kFakeData{.name = "fake", .layouts = kFakeLayouts, .sets = kFakeSets};

// A driver that records the inputs handed to it and says how soon it polls.
class FakeDriver : public AddOnDriver {
public:
    void attach(Aircraft&) override {}
    std::optional<int> act(int type, const InputRow* row, int value) override {
        actions.push_back(std::to_string(type) + " " + std::to_string(row->profile.number) + " " +
                          std::to_string(value));
        return 1;
    }
    std::uint32_t pollIntervalMs() const override { return interval; }
    Calls actions;
    std::uint32_t interval = poll_interval::kNone;
};

// A panel with one element of each kind the tables name; it records what it is
// sent and reports the inputs the test queues.
class FakePanel : public Device {
public:
    FakePanel() {
        setModelName("FAKE");
        inventory.leds = Inventory::records<LedRecord>(ids({tok::MCP_CMDA}));
        inventory.displays = Inventory::records<DisplayRecord>(ids({tok::MCP_HDGSEL}));
        inventory.logics = Inventory::records<LogicRecord>(ids({tok::MCP_NEGVS}));
        inventory.switches = Inventory::records<SwitchRecord>(ids({tok::MCP_CMDA, tok::MCP_CMDB}));
        inventory.rotaries = Inventory::records<RotaryRecord>(ids({tok::MCP_HDGSEL}));
        inventory.axes = Inventory::records<AxisRecord>(ids({tok::AXIS_THROTTLE}));
        connection = std::make_unique<FakeComm>();
    }
    int setLed(int index, int on) override { return note("led " + std::to_string(index) + " " + std::to_string(on)); }
    int showNumber(int index, int value) override {
        return note("number " + std::to_string(index) + " " + std::to_string(value));
    }
    void setModeOutput(int index, int value) override {
        note("mode " + std::to_string(index) + " " + std::to_string(value));
    }
    int setBacklight(int level) override { return note("backlight " + std::to_string(level)); }
    int flush() override { return ++flushes; }
    void pollInputs(const InputHandler& handler) override {
        if (queued.empty()) return;
        const Event e = queued.front();
        queued.erase(queued.begin());
        handler(*this, std::get<0>(e), std::get<1>(e), std::get<2>(e));
    }

    Calls outputs;
    Events queued;
    int flushes = 0;

private:
    static std::vector<std::uint16_t> ids(std::initializer_list<std::uint16_t> list) { return list; }
    int note(const std::string& what) {
        outputs.push_back(what);
        return 1;
    }
};

class CoreCycle : public ::testing::Test {
protected:
    void SetUp() override {
        core.setClock([this] { return now; });
        core.setLinkFinder([this]() -> std::unique_ptr<FSComm> {
            if (!simulatorThere) return nullptr;
            auto made = std::make_unique<FakeLink>();
            link = made.get();
            return made;
        });
        core.setProfileMaker([this](FSComm&) -> std::unique_ptr<Aircraft> {
            auto fake = std::make_unique<FakeDriver>();
            driver = fake.get();
            auto made = std::make_unique<Aircraft>(kFakeData, std::move(fake));
            made->profileId = 0;
            made->init();
            profile = made.get();
            return made;
        });
    }
    FakePanel& addPanel() {
        auto made = std::make_unique<FakePanel>();
        FakePanel& panel = *made;
        core.devices().adoptDevice(std::move(made));
        panel.markConnected();
        return panel;
    }
    // One pass of the main loop; the core status it leaves.
    std::uint32_t pass() {
        EXPECT_TRUE(core.runLoopPass());
        return core.coreStatus();
    }
    // Links, then loads the aircraft with the simulator reporting `lamp` and `heading`.
    void linkAndLoad(double lamp, double heading) {
        ASSERT_EQ(pass() & 1u, 1u);
        ASSERT_NE(link, nullptr);
        link->reported = {{0, lamp}, {1, heading}};
        link->titleChanged = 1;
        pass();
        ASSERT_NE(profile, nullptr);
    }
    TestFolder folder;
    TestLog testLog;
    Core core;
    bool simulatorThere = true;
    // The core's clock, which the test moves on; near the wrap, so that deadlines cross it.
    std::uint32_t now = 0xFFFFFF00u;
    FakeLink* link = nullptr;
    Aircraft* profile = nullptr;
    FakeDriver* driver = nullptr;
};

TEST_F(CoreCycle, LinkingThenTheAircraftBindsTheDevicesAndSendsEveryValue) {
    FakePanel& panel = addPanel();
    // The pass that links serves no device; the status keeps bit 1 as it was.
    EXPECT_EQ(pass(), 1u);
    EXPECT_EQ(panel.flushes, 0);
    ASSERT_NE(link, nullptr);

    link->reported = {{0, 1}, {1, 275}};
    link->titleChanged = 1;
    EXPECT_EQ(pass(), 3u);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(core.aircraftProfile(), profile);
    // The profile's own row has no value yet: it goes as 0.
    EXPECT_EQ(panel.outputs, (Calls{"led 0 1", "number 0 275", "mode 0 0"}));
    EXPECT_EQ(panel.flushes, 1);
    EXPECT_EQ(core.outputBindings().rowCount(), 3);
    EXPECT_EQ(TestLog::count(" - krinterface_core - krinterface_process:LoadInputMap FAKE "), 1);
    // The control panel shows the aircraft and the profile chosen.
    EXPECT_EQ(core.panel().block().profileId(), 0);

    // Nothing changed: nothing is sent; one value changed: that one alone.
    panel.outputs.clear();
    pass();
    EXPECT_TRUE(panel.outputs.empty());
    link->reported = {{0, 1}, {1, 276}};
    pass();
    EXPECT_EQ(panel.outputs, Calls{"number 0 276"});
}

TEST_F(CoreCycle, ADeviceThatComesGetsEveryRowAndTheOthersNothingMore) {
    FakePanel& panel = addPanel();
    linkAndLoad(1, 90);
    panel.outputs.clear();
    auto made = std::make_unique<FakePanel>();
    FakePanel& second = *made;
    core.devices().adoptDevice(std::move(made));
    second.markConnected();
    core.addDevice(second);
    pass();
    // Both simulator rows, and the profile's own row, whose value is unset.
    EXPECT_EQ(second.outputs, (Calls{"led 0 1", "number 0 90", "mode 0 0"}));
    EXPECT_TRUE(panel.outputs.empty());
    EXPECT_EQ(core.fullRefresh(), 0);
    // The refresh is done: the next passes send only what changes, to both.
    second.outputs.clear();
    pass();
    EXPECT_TRUE(second.outputs.empty());
    link->reported = {{0, 0}, {1, 90}};
    pass();
    EXPECT_EQ(panel.outputs, Calls{"led 0 0"});
    EXPECT_EQ(second.outputs, Calls{"led 0 0"});
}

TEST_F(CoreCycle, RowsTheProfileComputesReachTheDevicesAtOnce) {
    FakePanel& panel = addPanel();
    linkAndLoad(0, 0);
    panel.outputs.clear();
    profile->publish(2, 1);
    EXPECT_EQ(panel.outputs, Calls{"mode 0 1"});
    EXPECT_EQ(link->GetCurrent(2), 1);
    profile->publish(0, 1);  // a simulator row waits for the next value pass
    EXPECT_EQ(panel.outputs, Calls{"mode 0 1"});
}

TEST_F(CoreCycle, InputsOnPressAndReleaseSteppingAndTheProfilesOwn) {
    FakePanel& panel = addPanel();
    linkAndLoad(0, 100);
    const int cmdA = 0, cmdB = 1, heading = 0, throttle = 0;
    panel.queued = {
        {kElementSwitch, cmdA, 1},      // pressed: no row for "on"
        {kElementSwitch, cmdA, 0},      // released: AP_MASTER
        {kElementRotary, heading, 3},   // three detents: three events
        {kElementRotary, heading, -2},  // two back
        {kElementRotary, heading, 0},   // 0 counts as the positive side
        {kElementSwitch, cmdB, 1},      // the profile's own action
        {kElementAxis, throttle, 512},
    };
    for (int i = 0; i < 7; ++i) pass();
    EXPECT_EQ(link->events, (Calls{"65580 0", "65879 0", "65879 0", "65879 0", "65880 0", "65880 0", "65879 0",
                                   "65697 512"}));
    EXPECT_EQ(driver->actions, Calls{"2 7 1"});
    EXPECT_EQ(panel.inventory.switches[cmdA].state, 0);
    EXPECT_EQ(panel.inventory.rotaries[heading].lastPositive, 0);
    EXPECT_EQ(panel.inventory.rotaries[heading].lastNegative, -2);
    EXPECT_EQ(TestLog::count(" - krinterface_core - ProcessInput FAKE    => MCP_CMDA            , switch  (00) = 1 "), 1);

    // Without a profile an input is logged and goes nowhere.
    core.destroyProfileAndLink();
    panel.queued = {{kElementSwitch, cmdA, 0}};
    core.ProcessInput(panel, kElementSwitch, cmdA, 0);
    EXPECT_EQ(TestLog::count("ProcessInput FAKE    => MCP_CMDA            , switch  (00) = 0"), 2);
}

TEST_F(CoreCycle, ATerminalThatDoesNotFitIsToldAndLetGoASecondLaterWithoutHoldingTheLoop) {
    FakePanel& panel = addPanel();
    auto cdu = std::make_unique<DeviceFmcTerminal737>();
    auto comm = std::make_unique<FakeComm>();
    std::string told;
    comm->onWrite = [&told](FakeComm&, const FakeComm::Bytes& bytes) { told.append(bytes.begin(), bytes.end()); };
    FakeComm* connection = comm.get();
    cdu->connection = std::move(comm);
    cdu->kindId = kKindFMT;
    Device* terminal = core.devices().adoptDevice(std::move(cdu));
    terminal->connected = 1;
    const std::uint32_t start = platform::tickCount();
    linkAndLoad(0, 0);
    // The pass told the terminal why and went on at once; only the panel was served.
    const std::string refusal = "MSG:This device cannot be used on current aircraft !\n";
    EXPECT_EQ(told, refusal);
    EXPECT_LT(platform::tickCount() - start, Core::kRefusalDropMs / 2);
    EXPECT_EQ(panel.flushes, 1);
    // Until its second has passed, every pass finds it unfit and leaves it connected.
    now += Core::kRefusalDropMs - 1;
    EXPECT_EQ(core.serviceDevices(), 1);
    EXPECT_FALSE(connection->closed);
    EXPECT_EQ(terminal->connection.get(), connection);
    // Then a pass drops its connection, once, and the text was sent once.
    now += 1;
    EXPECT_EQ(core.serviceDevices(), 1);
    EXPECT_EQ(terminal->connection, nullptr);
    EXPECT_EQ(terminal->connected, 0);
    EXPECT_EQ(told, refusal);
    EXPECT_EQ(core.serviceDevices(), 1);
}

// ---- CDU terminals: what a screen sends, to whom ----

// The lines the profile composes at its next poll.
std::vector<std::pair<int, std::string>> g_composed;
constexpr OutputRow kScreenRows[] = {KR_CDU_SCREEN_ROWS(0, CDU1)};
constexpr RowSet kScreenSets[] = {{.name = "screen", .outputs = kScreenRows}};
constexpr const char* kScreenTable[] = {"screen"};
constexpr SimulatorLayout kScreenLayouts[] = {{.inputSets = kScreenTable, .outputSets = kScreenTable}};
constexpr ProfileData kScreenData{.name = "screen", .layouts = kScreenLayouts, .sets = kScreenSets};

// A driver with one CDU screen (its data block 0), which marks the lines it
// composes as the screen-reading drivers do.
class ScreenDriver : public AddOnDriver {
public:
    void attach(Aircraft& profile) override {
        profile_ = &profile;
        profile.blocks.add(screen_);
    }
    int poll(int) override {
        for (const auto& [line, text] : g_composed) {
            std::snprintf(screen_.line[line], kCduLineBytes, "%s", text.c_str());
            profile_->parameters[static_cast<std::size_t>(line)] = 1;
        }
        g_composed.clear();
        return 0;
    }

private:
    Aircraft* profile_ = nullptr;
    CduScreenLines screen_ = {};
};

// A profile of that screen, made as the factory makes one.
std::unique_ptr<Aircraft> screenProfile(int id, bool linkReady) {
    auto made = std::make_unique<Aircraft>(kScreenData, std::make_unique<ScreenDriver>());
    made->profileId = id;
    made->cduLinkReady = linkReady ? 1 : 0;
    made->init();
    return made;
}

class TerminalCycle : public CoreCycle {
protected:
    void SetUp() override {
        CoreCycle::SetUp();
        g_composed.clear();
        core.setProfileMaker([this](FSComm&) -> std::unique_ptr<Aircraft> {
            return screenProfile(profileId, true);
        });
    }
    // A 737 terminal that records everything it is sent.
    Device& addTerminal(std::string& told) {
        auto cdu = std::make_unique<DeviceFmcTerminal737>();
        auto comm = std::make_unique<FakeComm>();
        comm->onWrite = [&told](FakeComm&, const FakeComm::Bytes& bytes) { told.append(bytes.begin(), bytes.end()); };
        cdu->connection = std::move(comm);
        cdu->kindId = kKindFMT;
        Device* terminal = core.devices().adoptDevice(std::move(cdu));
        terminal->connected = 1;
        return *terminal;
    }
    // Links, loads the aircraft and lets it show "ROUTE" and "KJFK".
    void loadScreen() {
        g_composed = {{0, "LINE00:ROUTE"}, {13, "LINE13:KJFK"}};
        ASSERT_EQ(pass() & 1u, 1u);
        link->titleChanged = 1;
        for (int i = 0; i < 3; ++i) pass();
    }
    int profileId = 2;  // the PMDG 737 NGX: a 737 terminal fits
};

TEST_F(TerminalCycle, AFullRefreshSendsTheScreenToTheDeviceThatCameOnly) {
    std::string first, second;
    addTerminal(first);
    loadScreen();
    EXPECT_EQ(first, "LINE00:ROUTE\nLINE13:KJFK\n");

    // A panel comes: the terminal is sent nothing.
    FakePanel& panel = addPanel();
    core.addDevice(panel);
    pass();
    pass();
    EXPECT_EQ(first, "LINE00:ROUTE\nLINE13:KJFK\n");

    // A second terminal comes: it gets the screen as it stands; the first nothing.
    core.addDevice(addTerminal(second));
    pass();
    pass();
    EXPECT_EQ(second, "LINE00:ROUTE\nLINE13:KJFK\n");
    EXPECT_EQ(first, "LINE00:ROUTE\nLINE13:KJFK\n");

    // A line that changes goes to both, once.
    g_composed = {{13, "LINE13:EGLL"}};
    for (int i = 0; i < 3; ++i) pass();
    EXPECT_EQ(first, "LINE00:ROUTE\nLINE13:KJFK\nLINE13:EGLL\n");
    EXPECT_EQ(second, "LINE00:ROUTE\nLINE13:KJFK\nLINE13:EGLL\n");
}

TEST_F(TerminalCycle, ARefusedTerminalReceivesItsRefusalAndNothingElse) {
    const std::string refusal = "MSG:This device cannot be used on current aircraft !\n";
    struct Case {
        const char* what;
        bool before;  // there when the aircraft loads, else comes after
    };
    for (const Case c : {Case{"there when the aircraft loads", true}, Case{"coming to a shown screen", false}}) {
        SCOPED_TRACE(c.what);
        profileId = 9;  // the PMDG 777X: a 737 terminal does not fit
        std::string told;
        if (c.before) addTerminal(told);
        loadScreen();
        if (!c.before) {
            core.addDevice(addTerminal(told));
            pass();
        }
        EXPECT_EQ(told, refusal);
        // Lines that change before its connection is dropped do not reach it.
        g_composed = {{13, "LINE13:EGLL"}};
        for (int i = 0; i < 3; ++i) pass();
        EXPECT_EQ(told, refusal);
        core.destroyProfileAndLink();
        core.devices().destroyAll();
    }
}

// Between passes the loop sleeps until the nearest duty of the link, the
// profile, detection and the devices; with work left it only looks.
TEST_F(CoreCycle, TheLoopSleepsUntilTheNearestDutyAndOnlyLooksWhenWorkIsLeft) {
    simulatorThere = false;
    pass();
    EXPECT_EQ(core.nextPassWaitMs(), SimulatorDetector::kWindowLookMs) << "looking for the simulator";
    simulatorThere = true;
    FakePanel& panel = addPanel();
    linkAndLoad(0, 0);
    struct Case {
        const char* what;
        std::uint32_t link, profile, wait;
    };
    const Case cases[] = {
        {"nothing periodic: the longest wait", poll_interval::kNone, poll_interval::kNone, Core::kLongestWaitMs},
        {"the link's still-there check", 250, poll_interval::kNone, 250},
        {"the profile's poll comes first", 250, 100, 100},
        {"a source read every pass", poll_interval::kEveryPass, 100, 1},
    };
    for (const Case& c : cases) {
        link->interval = c.link;
        driver->interval = c.profile;
        pass();
        EXPECT_EQ(core.nextPassWaitMs(), c.wait) << c.what;
    }
    link->interval = driver->interval = poll_interval::kNone;

    panel.queued.push_back({kElementSwitch, 0, 1});
    panel.queued.push_back({kElementSwitch, 0, 0});
    pass();
    EXPECT_EQ(core.nextPassWaitMs(), 0u) << "an input was just delivered; the device may hold more";
    pass();
    EXPECT_EQ(core.nextPassWaitMs(), 0u);
    pass();
    EXPECT_EQ(core.nextPassWaitMs(), Core::kLongestWaitMs) << "every input taken";

    core.requestSide(0, 1);
    EXPECT_EQ(core.nextPassWaitMs(), 0u) << "a request from the control panel";
    pass();
    core.devicesMayHaveChanged();
    EXPECT_EQ(core.nextPassWaitMs(), 0u) << "devices came or went";
    pass();
    EXPECT_EQ(core.nextPassWaitMs(), Core::kLongestWaitMs);
}

// A refused terminal's drop is a duty of its own: the loop wakes for it.
TEST_F(CoreCycle, TheLoopWakesForARefusedTerminalsDrop) {
    auto cdu = std::make_unique<DeviceFmcTerminal737>();
    cdu->connection = std::make_unique<FakeComm>();
    cdu->kindId = kKindFMT;
    Device* terminal = core.devices().adoptDevice(std::move(cdu));
    terminal->connected = 1;
    linkAndLoad(0, 0);
    link->interval = poll_interval::kNone;
    now += 300;
    pass();
    EXPECT_EQ(core.nextPassWaitMs(), Core::kRefusalDropMs - 300);
    now += Core::kRefusalDropMs - 300;
    EXPECT_EQ(core.nextPassWaitMs(), 0u) << "due now";
    pass();
    EXPECT_EQ(terminal->connection, nullptr);
    EXPECT_EQ(core.nextPassWaitMs(), Core::kLongestWaitMs) << "dropped: nothing left to wake for";
}

TEST_F(CoreCycle, TheSimulatorGoingAwayDarkensThePanelsAndDropsTheProfile) {
    FakePanel& panel = addPanel();
    linkAndLoad(1, 250);
    panel.outputs.clear();
    link->alive = 0;
    simulatorThere = false;
    EXPECT_EQ(pass(), 2u);  // bit 1 as the last device pass left it
    EXPECT_EQ(core.simulatorLink(), nullptr);
    EXPECT_EQ(core.aircraftProfile(), nullptr);
    EXPECT_EQ(core.outputBindings().rowCount(), 0);
    EXPECT_EQ(panel.outputs.front(), "backlight 0");
    EXPECT_EQ(TestLog::count(" - krinterface_core - krinterface_process:ClearOutputMap FAKE "), 1);
    EXPECT_EQ(TestLog::count(" - krinterface_core - FS disconnected ... "), 1);
    // The next passes look for the simulator again.
    EXPECT_EQ(pass(), 2u);
    simulatorThere = true;
    EXPECT_EQ(pass(), 3u);
}

TEST_F(CoreCycle, AProfileChoiceIsStoredAndTheSimulatorLinkedAnew) {
    addPanel();
    linkAndLoad(0, 0);
    link->title[0] = 0;
    std::snprintf(link->title, sizeof link->title, "%s", "Boeing 737-800");
    core.applyProfileChoice(0);  // the profile it has: nothing
    EXPECT_NE(core.simulatorLink(), nullptr);
    core.applyProfileChoice(kProfileCount);  // no such profile: nothing
    EXPECT_NE(core.simulatorLink(), nullptr);
    core.applyProfileChoice(2);
    EXPECT_EQ(core.simulatorLink(), nullptr);
    EXPECT_EQ(core.aircraftProfile(), nullptr);
    EXPECT_EQ(folder.read("KRInterface.ini"),
              "[fltsim.0]\r\ntitle=Boeing 737-800\r\nclass=PMDG737NGX\r\nfsversion=10\r\n");
    EXPECT_EQ(core.profiles().chooseProfileId(Simulator::FSX, 0, "Boeing 737-800"), 2);
}

}  // namespace
