// Detection: the throttle, the executable names, the control panel's simulator
// code, and the steps after a match, over fake services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeFSUIPC.h"
#include "SimlinkFixture.h"
#include "interface/simlink/SimulatorDetector.h"

namespace {

// A link that records what detection does with it.
struct Journal {
    std::vector<std::string> steps;
    int moduleAnswers = 1;  // what ConnectModuleChannel reports
    bool attachWorks = true;
};

class FakeLink : public FSComm {
public:
    FakeLink(Simulator simulator, Journal& journal, FSUIPC& fsuipc)
        : FSComm(simulator, &fsuipc), journal_(journal) {}
    ~FakeLink() override { journal_.steps.push_back("deleted"); }
    int Attach() override {
        journal_.steps.push_back("attach");
        return journal_.attachWorks ? 1 : 0;
    }
    int ConnectModuleChannel() override {
        journal_.steps.push_back("module");
        return journal_.moduleAnswers;
    }
    int ConnectFSUIPC() override {
        journal_.steps.push_back("fsuipc");
        return 1;
    }

private:
    Journal& journal_;
};

class Detection : public SimlinkFixture {
protected:
    SimulatorDetector::Services services() {
        SimulatorDetector::Services s;
        s.now = [this] { return now; };
        s.sleep = [this](std::uint32_t ms) { journal.steps.push_back("sleep " + std::to_string(ms)); };
        s.findSimulatorWindow = [this] {
            ++windowLookups;
            return window;
        };
        s.inspect = [this](platform::WindowHandle, SimulatorProcess& out) {
            out = SimulatorProcess{};
            out.processId = 4242;
            std::snprintf(out.baseName, sizeof out.baseName, "%s", executable.c_str());
            std::snprintf(out.path, sizeof out.path, "C:\\FSX\\%s", executable.c_str());
            return true;
        };
        s.fileVersion = [](const char*, platform::ProgramVersion& v) { v = {10, 0, 61637, 0}; };
        s.makeLink = [this](Simulator simulator) -> std::unique_ptr<FSComm> {
            journal.steps.push_back(std::string("make ") + simulatorShortName(simulator));
            return std::make_unique<FakeLink>(simulator, journal, fsuipc);
        };
        s.simulatorShown = [this](std::optional<Simulator> simulator, bool publish) {
            codes.push_back(std::string(simulator ? simulatorShortName(*simulator) : "none") +
                            (publish ? " published" : ""));
        };
        return s;
    }

    std::uint32_t now = 50000;
    platform::WindowHandle window = 0;
    int windowLookups = 0;
    std::string executable;
    std::vector<std::string> codes;
    Journal journal;
    FakeFSUIPC fsuipc;
};

TEST_F(Detection, AMissingWindowIsLookedForEveryCycleAnUnknownProgramEvery10s) {
    SimulatorDetector detector(services());
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    EXPECT_EQ(windowLookups, 2);
    EXPECT_EQ(codes, (std::vector<std::string>{"none", "none"}));

    window = 0x1234;
    executable = "notepad.exe";
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    EXPECT_EQ(windowLookups, 3);
    now += 9999;
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    EXPECT_EQ(windowLookups, 3);  // throttled
    now += 1;
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    EXPECT_EQ(windowLookups, 4);
    EXPECT_TRUE(journal.steps.empty());
    EXPECT_EQ(log().find("FSCommMgr"), std::string::npos);  // nothing is logged for either
}

TEST_F(Detection, EachExecutableNameMakesItsLink) {
    struct Case {
        const char* executable;
        const char* make;
        const char* code;
        bool module;
    };
    const Case cases[] = {
        {"fs9.exe", "make FS9", "FS9 published", false},
        {"FSX.EXE", "make FSX", "FSX published", true},
        {"prepar3d.exe", "make P3D", "P3D published", true},
        {"PrePar3D.EXE", "make P3D", "P3D published", true},
    };
    for (const Case& c : cases) {
        SimulatorDetector detector(services());
        window = 0x1234;
        executable = c.executable;
        journal.steps.clear();
        codes.clear();
        std::unique_ptr<FSComm> link = detector.DetectSimulator();
        ASSERT_NE(link, nullptr) << c.executable;
        std::vector<std::string> expected{c.make, "attach"};
        if (c.module) expected.push_back("module");
        expected.push_back("fsuipc");
        EXPECT_EQ(journal.steps, expected) << c.executable;
        EXPECT_EQ(codes, (std::vector<std::string>{"none", c.code})) << c.executable;
        std::string lower = c.executable;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(logged("Detected Flight Simulator " + lower + ", hproc=")) << c.executable;
        EXPECT_EQ(detector.DetectSimulator(), nullptr);  // a completed attempt: throttled
        link.reset();
    }
    EXPECT_TRUE(logged(" - FSCommMgr - FS Path = C:\\FSX\\PrePar3D.EXE "));
    EXPECT_TRUE(logged(" - FSCommMgr - FS version = 10.0.61637.0 "));
}

TEST_F(Detection, AFailedAttachDeletesTheLinkAndWaits) {
    SimulatorDetector detector(services());
    window = 0x1234;
    executable = "fsx.exe";
    journal.attachWorks = false;
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    EXPECT_EQ(journal.steps, (std::vector<std::string>{"make FSX", "attach", "deleted"}));
    EXPECT_FALSE(logged("FS Path"));
    journal.attachWorks = true;
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    now += 10000;
    EXPECT_NE(detector.DetectSimulator(), nullptr);
}

TEST_F(Detection, AnAbsentModuleIsAskedOnceMoreAfter1000ms) {
    SimulatorDetector detector(services());
    window = 0x1234;
    executable = "fsx.exe";
    journal.moduleAnswers = 0;
    std::unique_ptr<FSComm> link = detector.DetectSimulator();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(journal.steps,
              (std::vector<std::string>{"make FSX", "attach", "module", "sleep 1000", "module", "fsuipc"}));
    EXPECT_EQ(link->processId, 4242u);
}

}  // namespace
