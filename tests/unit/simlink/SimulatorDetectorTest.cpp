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
    // The link and the services write into this one list, so it shows the order of steps across
    // both.
    std::vector<std::string> steps;
    int moduleAnswers = 1;  // what ConnectModuleChannel reports
    bool attachWorks = true;
    std::string attachProblem;  // what a failed Attach tells the user
    int major = 0;              // the version the link was given
    std::string folder;         // and the simulator's folder
};

// Replaces the steps detection takes on a link with entries in the journal and answers the test
// chooses; the rest is the real FSComm over the fake FSUIPC.
class FakeLink : public FSComm {
public:
    FakeLink(Simulator simulator, Journal& journal, FSUIPC& fsuipc)
        : FSComm(simulator, &fsuipc), journal_(journal) {}
    // Written while the link is being destroyed, so the journal must outlive every link; as a
    // member of the fixture it outlives those held in a test's body.
    ~FakeLink() override { journal_.steps.push_back("deleted"); }
    int Attach() override {
        journal_.steps.push_back("attach");
        // Copied at this moment because a failed attach deletes the link before the test could
        // look at it. It also proves that version and folder are set before Attach is called.
        journal_.major = simulatorMajor;
        journal_.folder = simulatorFolder;
        return journal_.attachWorks ? 1 : 0;
    }
    std::string attachProblem() const override { return journal_.attachProblem; }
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

// Holds the world the detector sees, as plain members that a test changes between calls, and the
// records of what the detector did with it.
class Detection : public SimlinkFixture {
protected:
    // The functions capture the fixture and read its members when called, so a new window,
    // executable, version or time counts from the next DetectSimulator on, without building a new
    // detector.
    SimulatorDetector::Services services() {
        SimulatorDetector::Services s;
        s.now = [this] { return now; };
        // Does not wait and does not move now; the length asked for is only recorded.
        s.sleep = [this](std::uint32_t ms) { journal.steps.push_back("sleep " + std::to_string(ms)); };
        s.findSimulatorWindow = [this] {
            // The number of lookups tells a throttled call, which does not get this far, from one
            // that looked and found nothing; both return null.
            ++windowLookups;
            return window;
        };
        s.inspect = [this](platform::WindowHandle, SimulatorProcess& out) {
            out = SimulatorProcess{};
            out.processId = processId;
            std::snprintf(out.baseName, sizeof out.baseName, "%s", executable.c_str());
            // The folder is the same for each executable, which is why the tests expect C:\FSX as
            // the simulator's folder even for Prepar3D.
            std::snprintf(out.path, sizeof out.path, "C:\\FSX\\%s", executable.c_str());
            return true;
        };
        s.fileVersion = [this](const char*, platform::ProgramVersion& v) { v = version; };
        s.makeLink = [this](Simulator simulator) -> std::unique_ptr<FSComm> {
            journal.steps.push_back(std::string("make ") + simulatorShortName(simulator));
            return std::make_unique<FakeLink>(simulator, journal, fsuipc);
        };
        // An entry reads "none" when there is no simulator, and " published" is added when the
        // detector asked for that: "FSX published".
        s.simulatorShown = [this](std::optional<Simulator> simulator, bool publish) {
            codes.push_back(std::string(simulator ? simulatorShortName(*simulator) : "none") +
                            (publish ? " published" : ""));
        };
        s.notice = [this](const std::string& text) { notices.push_back(text); };
        // The 64-bit build's detector, whichever build runs the test; the 32-bit
        // build's refusal has a test of its own.
        s.links64Bit = true;
        return s;
    }

    std::uint32_t now = 50000;
    platform::WindowHandle window = 0;
    int windowLookups = 0;
    std::string executable;
    platform::ProgramVersion version{10, 0, 61637, 0};
    std::uint32_t processId = 4242;
    std::vector<std::string> codes, notices;
    Journal journal;
    FakeFSUIPC fsuipc;
};

// A cycle without a window starts no wait, so two calls make two lookups and the third call looks
// at once. Finding an unknown program does start one.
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
    // The two steps meet the limit exactly: at 9999 ms the call is still held back, at 10000 ms it
    // looks again.
    now += 9999;
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    EXPECT_EQ(windowLookups, 3);  // throttled
    now += 1;
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    EXPECT_EQ(windowLookups, 4);
    EXPECT_TRUE(journal.steps.empty());
    EXPECT_EQ(TestLog::text().find("FSCommMgr"), std::string::npos);  // nothing is logged for either
}

TEST_F(Detection, EachExecutableNameAndVersionMakesItsLink) {
    struct Case {
        const char* executable;
        std::uint16_t major;
        const char* make;
        const char* code;
        bool module;
        const char* name;
    };
    // Prepar3D has one executable name for both kinds, so the major version decides: 1 and 3 make
    // P3D, 4 and 5 make P3D64. The names come in mixed case because matching must ignore it.
    const Case cases[] = {
        {"fs9.exe", 9, "make FS9", "FS9 published", false, "Flight Simulator 2004"},
        {"FSX.EXE", 10, "make FSX", "FSX published", true, "Flight Simulator X"},
        {"prepar3d.exe", 3, "make P3D", "P3D published", true, "Prepar3D v3"},
        {"PrePar3D.EXE", 1, "make P3D", "P3D published", true, "Prepar3D v1"},
        {"Prepar3D.exe", 4, "make P3D64", "P3D64 published", true, "Prepar3D v4"},
        {"Prepar3D.exe", 5, "make P3D64", "P3D64 published", true, "Prepar3D v5"},
        {"FlightSimulator.exe", 1, "make MSFS2020", "MSFS2020 published", false, "Microsoft Flight Simulator 2020"},
        {"FlightSimulator2024.exe", 1, "make MSFS2024", "MSFS2024 published", false,
         "Microsoft Flight Simulator 2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable + std::string(" ") + std::to_string(c.major));
        // A new detector for each case: the one before is still in its wait after linking, and now
        // is not moved.
        SimulatorDetector detector(services());
        window = 0x1234;
        executable = c.executable;
        version = {c.major, 1, 2, 3};
        journal.steps.clear();
        codes.clear();
        // The log grows over all cases, so only the part written after this point is searched;
        // otherwise an earlier case's lines could satisfy a later one.
        const std::size_t logBefore = TestLog::text().size();
        std::unique_ptr<FSComm> link = detector.DetectSimulator();
        ASSERT_NE(link, nullptr);
        std::vector<std::string> expected{c.make, "attach"};
        // The expected order is make, attach, module channel where the simulator has one, then
        // FSUIPC.
        if (c.module) expected.push_back("module");
        expected.push_back("fsuipc");
        EXPECT_EQ(journal.steps, expected);
        // One attempt shows two codes: "none" first, then the simulator, published, once it is
        // linked.
        EXPECT_EQ(codes, (std::vector<std::string>{"none", c.code}));
        std::string lower = c.executable;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // This local string hides the fixture's logged() inside the loop; the checks after the
        // loop use the function again.
        const std::string logged = TestLog::text().substr(logBefore);
        EXPECT_NE(logged.find("Detected Flight Simulator " + lower + ", hproc="), std::string::npos) << logged;
        EXPECT_NE(logged.find(" - FSCommMgr - FS name = " + std::string(c.name) + " "), std::string::npos) << logged;
        // Flight Simulator 2004 has no module channel either, but FSConnect: nothing to say.
        const bool loadsNoDlls = std::string(c.make).find("MSFS") != std::string::npos;
        EXPECT_EQ(logged.find("loads no DLL modules: no module channel") != std::string::npos, loadsNoDlls) << logged;
        EXPECT_EQ(detector.DetectSimulator(), nullptr);  // a completed attempt: throttled
        link.reset();
    }
    EXPECT_TRUE(logged(" - FSCommMgr - FS Path = C:\\FSX\\FlightSimulator2024.exe "));
    EXPECT_TRUE(logged(" - FSCommMgr - FS version = 1.1.2.3 "));
    EXPECT_TRUE(logged(" - FSCommMgr - Microsoft Flight Simulator 2020 loads no DLL modules: no module channel"));
    // Each successful link sends one empty notice, so eight cases leave eight empty texts.
    EXPECT_TRUE(notices == std::vector<std::string>(std::size(cases), "")) << "every link clears the notice";
}

// Goes through the life of the notice: said for one process, kept quiet for the same one, said for
// another, and cleared by a link that succeeds.
TEST_F(Detection, AThirtyTwoBitBuildSaysOnceThatA64BitSimulatorNeedsTheOtherBuild) {
    auto s = services();
    s.links64Bit = false;
    SimulatorDetector detector(s);
    window = 0x1234;
    executable = "FlightSimulator.exe";
    const std::string text = "Microsoft Flight Simulator 2020 is a 64-bit simulator: it needs the 64-bit KRInterface";
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    EXPECT_TRUE(journal.steps.empty()) << "no link is made";
    EXPECT_EQ(notices, std::vector<std::string>{text});
    // Past the wait the detector looks and refuses again, but process 4242 has been told already,
    // so the count of notices stays at 1.
    now += SimulatorDetector::kThrottleMs;
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    EXPECT_EQ(notices.size(), 1u) << "said once for the process";
    EXPECT_EQ(windowLookups, 2) << "still looked for, in case another simulator comes";
    // Another start of the simulator is said again; a 32-bit simulator links as before.
    processId = 5000;
    executable = "prepar3d.exe";
    version = {5, 2, 0, 0};
    now += SimulatorDetector::kThrottleMs;
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1], "Prepar3D v5 is a 64-bit simulator: it needs the 64-bit KRInterface");
    // The process id stays 5000, which was refused a moment ago. Being told once silences only the
    // notice: with major 3 the same process gets its link.
    version = {3, 4, 0, 0};
    now += SimulatorDetector::kThrottleMs;
    EXPECT_NE(detector.DetectSimulator(), nullptr);
    // The successful link sends the empty text, which takes the earlier refusal off the display.
    EXPECT_EQ(notices.back(), "");
    const std::string all = TestLog::text();
    std::size_t said = 0;
    // Counts how often the first text stands in the whole log. The Prepar3D refusal has another
    // text and does not add to it.
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++said;
    EXPECT_EQ(said, 1u) << all;
}

TEST_F(Detection, AFailedAttachDeletesTheLinkAndWaits) {
    SimulatorDetector detector(services());
    window = 0x1234;
    executable = "fsx.exe";
    journal.attachWorks = false;
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    // "deleted" follows "attach" directly: neither the module channel nor FSUIPC is tried on a
    // link that could not attach, and the link is gone before the call returns.
    EXPECT_EQ(journal.steps, (std::vector<std::string>{"make FSX", "attach", "deleted"}));
    EXPECT_FALSE(logged("FS Path"));
    journal.attachWorks = true;
    // Attaching would work now, but the failed attempt started the same 10 s wait, so this call
    // still returns nothing.
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    now += 10000;
    EXPECT_NE(detector.DetectSimulator(), nullptr);
}

TEST_F(Detection, TheLinkKnowsTheSimulatorsVersionAndFolderAndAMissingLibraryIsSaid) {
    SimulatorDetector detector(services());
    window = 0x1234;
    executable = "Prepar3D.exe";
    version = {5, 4, 9, 0};
    journal.attachWorks = false;
    journal.attachProblem = "64-bit SimConnect.dll not found";
    EXPECT_EQ(detector.DetectSimulator(), nullptr);
    EXPECT_EQ(journal.major, 5);
    // The folder is the path inspect gave without its file name: C:\FSX\Prepar3D.exe becomes
    // C:\FSX, with no backslash at the end.
    EXPECT_EQ(journal.folder, "C:\\FSX");
    // The notice is put together from the simulator's name with its major version and the link's
    // own attachProblem().
    EXPECT_EQ(notices, std::vector<std::string>{"Prepar3D v5: 64-bit SimConnect.dll not found"});
}

TEST_F(Detection, AnAbsentModuleIsAskedOnceMoreAfter1000ms) {
    SimulatorDetector detector(services());
    window = 0x1234;
    executable = "fsx.exe";
    // Both questions get this answer, so the test also covers a module that does not come after
    // the wait.
    journal.moduleAnswers = 0;
    std::unique_ptr<FSComm> link = detector.DetectSimulator();
    ASSERT_NE(link, nullptr);
    // Exactly one wait and one more question, then detection goes on to FSUIPC and still returns
    // the link: the module channel is not required.
    EXPECT_EQ(journal.steps,
              (std::vector<std::string>{"make FSX", "attach", "module", "sleep 1000", "module", "fsuipc"}));
    // The id comes from inspect, and the link carries it once detection is done.
    EXPECT_EQ(link->processId, 4242u);
}

}  // namespace
