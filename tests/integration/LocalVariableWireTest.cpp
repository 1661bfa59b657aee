// A user's profile file for Flight Simulator 2020 flown end to end in one
// process: the file read as a user writes it, the core with the real SimConnect
// link, our SimConnect library loaded by the real loading path, the emulator's
// SimConnect side playing Flight Simulator 2020 with its local variables, and a
// virtual autopilot panel on a real loopback connection. A local variable lights
// the panel's CMD A lamp; the CMD A switch writes another.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ShmPrefix.h"
#include "TestFolder.h"
#include "TestLog.h"
#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/ProfileFile.h"
#include "interface/core/Core.h"
#include "interface/net/SocketMgr.h"
#include "interface/simlink/FSXComm.h"
#include "simlink/EmulatorThread.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSwitchCmdA = 2;  // the 737 autopilot panel (APL737)
constexpr int kLedCmdA = 2;

constexpr const char* kProfileFile = R"(# A Flight Simulator 2020 aircraft whose autopilot lives in local variables.
name = "Local Autopilot"
titles = ["Kestrova"]
title-simulators = ["MSFS2020"]

[[layout]]
inputs = ["panel"]
outputs = ["panel"]

[[set]]
name = "panel"
inputs = [
    { token = "MCP_CMDA", position = 1, lvar = "AP_CMD_A_SWITCH", on = 1 },
    { token = "MCP_CMDA", position = 0, lvar = "L:AP_CMD_A_SWITCH", off = 0 },
]
outputs = [
    { token = "MCP_CMDA", lvar = "L:AP_CMD_A_ENGAGED" },
    { token = "MCP_HDG", lvar = "L:NOT_IN_THIS_AIRCRAFT" },
]
)";

class LocalVariableFlight : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder.path() + "/run");
        chmod((folder.path() + "/run").c_str(), 0700);
        setenv("KR_RUNTIME_DIR", (folder.path() + "/run").c_str(), 1);
        std::string error;
        file = ProfileFile::parse(kProfileFile, "Local Autopilot.toml", error);
        ASSERT_TRUE(file) << error;
        emulator = std::make_unique<EmulatorThread>(EmulatorThread::Options{.kind = EmulatedSimulator::Kind::Msfs2020});
        emulator->with([](EmulatorThread& e) {
            e.sim.setLocalVariable("AP_CMD_A_ENGAGED", 0);
            e.sim.setLocalVariable("AP_CMD_A_SWITCH", 0);
        });
        // Found as detection finds it: attached to the simulator's SimConnect.
        core.setLinkFinder([]() -> std::unique_ptr<FSComm> {
            auto link = std::make_unique<FSXComm>(Simulator::MSFS2020);
            return link->Attach() == 1 ? std::move(link) : nullptr;
        });
        core.setProfileMaker([this](FSComm& link) -> std::unique_ptr<Aircraft> {
            auto made = std::make_unique<Aircraft>(file->data());
            made->simulatorData = &link;
            made->setSimVersion(Simulator::MSFS2020);
            made->profileId = 0;
            made->init();
            profile = made.get();
            return made;
        });
        listener = std::make_unique<SocketMgr>(0);
        listener->setDiscoveryPort(0);
        listener->onAccept = [this](platform::SocketHandle socket) { return core.handOffSocket(socket); };
        listener->start();
        ASSERT_TRUE(until([this] { return listener->boundPort() != 0; }, false));
    }
    void TearDown() override {
        core.devices().destroyAll();
        panel.reset();
        listener.reset();
        emulator.reset();
        unsetenv("KR_RUNTIME_DIR");
    }

    // Runs passes of the main loop (when `passes`) until `condition` holds.
    bool until(const std::function<bool()>& condition, bool passes = true, int timeoutMs = 10000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition()) {
            if (Clock::now() > end) return false;
            if (passes) core.runLoopPass();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    double local(const char* name) {
        return emulator->with([name](EmulatorThread& e) { return e.sim.localVariable(name); });
    }

    TestFolder folder;
    TestLog testLog;
    ShmPrefix shm;
    std::unique_ptr<ProfileFile> file;
    std::unique_ptr<EmulatorThread> emulator;
    Core core;
    Aircraft* profile = nullptr;
    std::unique_ptr<SocketMgr> listener;
    std::unique_ptr<vdev::VirtualDevice> panel;
};

TEST_F(LocalVariableFlight, ALocalVariableLightsTheLampAndTheSwitchWritesOne) {
    ASSERT_TRUE(until([this] { return profile != nullptr; })) << TestLog::text();
    vdev::Options options;
    options.model = "APL737";
    options.port = listener->boundPort();
    panel = std::make_unique<vdev::VirtualDevice>(options);
    ASSERT_TRUE(panel->connect());
    ASSERT_TRUE(until([this] { return TestLog::count(":LoadInputMap APL737") > 0; })) << TestLog::text();

    // The aircraft engages CMD A: the lamp follows the variable, both ways.
    emulator->with([](EmulatorThread& e) { e.sim.setLocalVariable("AP_CMD_A_ENGAGED", 1); });
    EXPECT_TRUE(until([this] { return panel->led(kLedCmdA) == 1; })) << TestLog::text();
    emulator->with([](EmulatorThread& e) { e.sim.setLocalVariable("AP_CMD_A_ENGAGED", 0); });
    EXPECT_TRUE(until([this] { return panel->led(kLedCmdA) == 0; }));

    // The switch writes its variable in the simulator: on, then off.
    ASSERT_TRUE(panel->setSwitch(kSwitchCmdA, 1));
    EXPECT_TRUE(until([this] { return local("AP_CMD_A_SWITCH") == 1.0; })) << TestLog::text();
    ASSERT_TRUE(panel->setSwitch(kSwitchCmdA, 0));
    EXPECT_TRUE(until([this] { return local("AP_CMD_A_SWITCH") == 0.0; }));

    // The variable this aircraft lacks is named once; nothing else went wrong.
    EXPECT_EQ(TestLog::count(" - FSXComm - The simulator does not know the local variable L:NOT_IN_THIS_AIRCRAFT"), 1)
        << TestLog::text();
    EXPECT_EQ(TestLog::count("SimConnect recv exception"), 1);
}

}  // namespace
