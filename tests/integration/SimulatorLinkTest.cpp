// KRInterface with the simulator emulator as processes: detection of each
// simulator, SimConnect found by the real loading path (or not at all), the
// title, FSUIPC, the module ping, and the link's end when the simulator quits.
#include "SimulatorProcesses.h"

namespace {

using namespace krtest;

// Folder names below winsxs in the assembly-folder test. "x86_microsoft.esp" sorts before
// "x86_microsoft.flightsimulator", so by name kEsp is the first folder and this one the second.
constexpr const char* kFsx61259 =
    "x86_microsoft.flightsimulator.simconnect_67c7c14424d61b5b_10.0.61259.0_none_55f5ecdc14f60568";
constexpr const char* kEsp = "x86_microsoft.esp.simconnect_67c7c14424d61b5b_1.0.20.0_none_27a6545ce93c81e5";

class SimulatorLink : public SimulatorProcesses {};

TEST_F(SimulatorLink, EachSimulatorIsDetectedFollowedAndLetGo) {
    // `detected` must differ from row to row, because the loop relies on it to tell one run's log
    // from the last. `code` is the byte expected at offset 1024 of the control-panel block, and
    // `simconnect` picks which link's log lines are checked.
    struct Case {
        const char* executable;
        const char* detected;
        int code;
        bool simconnect;
    };
    const Case cases[] = {
        {"fsx.exe", "Detected Flight Simulator fsx.exe, hproc=", 10, true},
        {"Prepar3D.exe", "Detected Flight Simulator prepar3d.exe, hproc=", 10, true},
        {"fs9.exe", "Detected Flight Simulator fs9.exe, hproc=", 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        int sim = -1;
        pid_t simulator = startSimulator(c.executable, sim);
        pid_t kri = start(kBin + "/KRInterface", {}, root + "/kri.out");
        // The passes share one logs folder, and log() reads the file whose name sorts last, which
        // is the previous pass's until the new one appears. Waiting for this simulator's own line
        // makes sure the checks below read the new log.
        ASSERT_TRUE(waitLog(c.detected)) << log();
        if (c.simconnect) {
            EXPECT_TRUE(waitLog(" - SimConnect - Loaded 'simconnect.dll' "));
            EXPECT_TRUE(waitLog(" - FSXComm - Attached to SimConnect "));
            EXPECT_TRUE(waitLog(" - FSComm - KRIPC OK "));
            // The ping's line follows once the module has answered both requests.
            EXPECT_TRUE(waitLog("KRIPC ping, sent "));
            // One snapshot serves both the search and the scan, so the offset stays valid while
            // KRInterface goes on writing.
            const std::string all = log();
            // Unequal starting values keep a line that doesn't parse from passing as sent ==
            // received.
            int sent = -1, received = -2;
            std::size_t at = all.find("KRIPC ping, sent ");
            ASSERT_NE(at, std::string::npos);
            std::sscanf(all.c_str() + at, "KRIPC ping, sent %d, received %d", &sent, &received);
            EXPECT_EQ(sent, received);
        } else {
            EXPECT_TRUE(waitLog(" - FS9Comm - Attached : FSC version 1.5.0 "));
            EXPECT_EQ(logCount("KRIPC"), 0);
        }
        EXPECT_TRUE(waitLog(" - FSComm - FSUIPC OK "));
        ASSERT_TRUE(waitLog(" - krinterface_core - Aircraft has changed ... "));
        EXPECT_TRUE(waitFor([&] { return panelTitle() == "Kestrova Test Aircraft"; }, 5)) << panelTitle();
        EXPECT_EQ(panelSimulator(), c.code);

        command(sim, "title Airbus A320");
        // The first title's line is still in the log, so the new title is proved by a total of
        // two.
        EXPECT_TRUE(waitLog("Aircraft has changed ...", 10, 2));
        EXPECT_TRUE(waitFor([&] { return panelTitle() == "Airbus A320"; }, 5)) << panelTitle();
        command(sim, "title Airbus A320");  // the same title again: no change
        command(sim, "quit");
        EXPECT_EQ(waitExit(simulator), 0);
        EXPECT_TRUE(waitLog(" - krinterface_core - FS disconnected ... ", 10)) << log();
        // Counted only after the disconnect line: the repeated title went down the pipe before
        // "quit", so a change reported for it by then would make this 3.
        EXPECT_EQ(logCount("Aircraft has changed ..."), 2);
        if (c.simconnect) {
            EXPECT_EQ(logCount(" - FSXComm - Detach SimConnect "), 1);
        }
        stopInterface(kri);
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the next log in its own second
    }
}

TEST_F(SimulatorLink, SimConnectIsFoundByNameOrInTheAssemblyFolders) {
    // KRInterface alone in a folder: no SimConnect beside it, none on the system.
    fs::create_directories(root + "/alone");
    const std::string alone = root + "/alone/KRInterface";
    fs::copy_file(kBin + "/KRInterface", alone);
    int sim = -1;
    pid_t simulator = startSimulator("fsx.exe", sim);
    // With no Windows folder given, start() removes KR_WINDOWS_DIR from the child's environment,
    // so a value set outside can't affect the search.
    pid_t kri = start(alone, {}, root + "/kri.out");
    ASSERT_TRUE(waitLog(" - SimConnect - SimConnect.dll NOT FOUND "));
    EXPECT_EQ(logCount("Attached to SimConnect"), 0);
    EXPECT_EQ(logCount("FS disconnected"), 0);
    stopInterface(kri);

    // The FSX assembly folder holds it; the first folder, not FSX's, is skipped.
    const std::string windows = root + "/windows";
    // Both folders get the same library, so only the path in the "Loaded" line shows which one was
    // chosen.
    for (const char* folder : {kEsp, kFsx61259}) {
        fs::create_directories(windows + "/winsxs/" + folder);
        fs::copy_file(kBin + "/simconnect.so", windows + "/winsxs/" + folder + "/simconnect.so");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    kri = start(alone, {}, root + "/kri.out", nullptr, windows);
    // The expected text joins the folder with backslashes and says simconnect.dll, although the
    // file on disk is simconnect.so below ordinary slashes.
    ASSERT_TRUE(waitLog(" - SimConnect - Loaded '" + windows + "\\winsxs\\" + kFsx61259 + "\\simconnect.dll' ")) << log();
    EXPECT_TRUE(waitLog("Attached to SimConnect"));
    stopInterface(kri);
    command(sim, "quit");
    EXPECT_EQ(waitExit(simulator), 0);

    // Prepar3D takes the first folder.
    simulator = startSimulator("prepar3d.exe", sim);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    kri = start(alone, {}, root + "/kri.out", nullptr, windows);
    ASSERT_TRUE(waitLog(" - SimConnect - Loaded '" + windows + "\\winsxs\\" + kEsp + "\\simconnect.dll' ")) << log();
    stopInterface(kri);
}

TEST_F(SimulatorLink, WithoutFSUIPCTheLinkStaysAttached) {
    int sim = -1;
    // The process id isn't kept, since TearDown kills and reaps whatever is still in `started`.
    startSimulator("fsx.exe", sim, {"--no-fsuipc"});
    pid_t kri = start(kBin + "/KRInterface", {}, root + "/kri.out");
    ASSERT_TRUE(waitLog("Attached to SimConnect"));
    ASSERT_TRUE(waitLog("Aircraft has changed ..."));
    command(sim, "title Airbus A320");
    // A second title arriving shows that the link still carries data, and gives the absence checks
    // below a later point to look from.
    EXPECT_TRUE(waitLog("Aircraft has changed ...", 10, 2));
    EXPECT_EQ(logCount("FSUIPC OK"), 0);
    EXPECT_EQ(logCount("FS disconnected"), 0);
    stopInterface(kri);
}

}  // namespace
