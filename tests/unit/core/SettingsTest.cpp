// The start-up configuration: settings keys, defaults and the simulator search.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestFolder.h"
#include "TestLog.h"
#include "interface/base/Log.h"
#include "interface/core/Core.h"
#include "interface/core/Configuration.h"
#include "interface/devices/DeviceKinds.h"

namespace {

// Runs the readers of the start-up configuration against small files in a scratch folder and
// compares the result with the shared settings, the log and the text left on disk. The settings
// are one object for the whole process, so the fixture resets them before and after each test. A
// test writes KRInterface.ini, calls the readers in start-up order, with the log switches before
// the rest, and then looks at settings() or at what a new device or driver is given. The simulator
// search reads its registry keys from a file too, named by an environment variable.
class Configuration : public ::testing::Test {
protected:
    void SetUp() override {
        settings() = Settings{};
        // Must be set before readConfiguration, which searches for the simulators. Only the
        // simulator test writes hklm.ini; for the other tests here there is no such file.
        setenv("KR_HKLM_FILE", (folder.path() + "/hklm.ini").c_str(), 1);
    }
    void TearDown() override {
        // The folder is a member and goes only after TearDown, so the log is closed while its
        // folder still exists.
        closeLog();
        unsetenv("KR_HKLM_FILE");
        settings() = Settings{};
    }
    TestFolder folder;
};

TEST_F(Configuration, FirstStartInAnEmptyFolderCreatesTheFileWithThePort) {
    readConfiguration();
    // The missing port is added in a new [SETUP] section, behind an empty line.
    EXPECT_EQ(folder.read("KRInterface.ini"), "\r\n[SETUP]\r\nPORT=9000\r\n");
    EXPECT_EQ(settings().devicePort, 9000);
    EXPECT_EQ(settings().dumpSwitch, 1);
    // A second start changes nothing.
    readConfiguration();
    // The same text again shows that a PORT already in the file is not added twice.
    EXPECT_EQ(folder.read("KRInterface.ini"), "\r\n[SETUP]\r\nPORT=9000\r\n");
}

TEST_F(Configuration, ValuesAreReadExactly) {
    struct Case {
        const char* file;
        int log, cduLog, dumps, firewall;
        std::uint16_t port, timer, retries, restart;
    };
    // Only the exact words YES and NO move a switch away from its default; yes, Yes and no leave
    // it. A port must be a whole number from 1 to 65535: abc, 80x, 0 and 70000 all give 9000,
    // while 1 and 65535 are taken. The keep-alive numbers may be 0 to 65535 and fall back to 0, as
    // for 3O (with a letter O), -1 and 65536.
    const Case cases[] = {
        {"[SETUP]\nLOG=YES\nFMTLOG=YES\nPORT=9100\n", 1, 1, 1, 1, 9100, 0, 0, 0},
        {"[SETUP]\nLOG=yes\nFMTLOG=Yes\nPORT=abc\n", 0, 0, 1, 1, 9000, 0, 0, 0},  // case matters
        {"[SETUP]\nMINIDUMP=no\nCHECKFW=no\nPORT=1\n", 0, 0, 1, 1, 1, 0, 0, 0},
        {"[SETUP]\nMINIDUMP=NO\nCHECKFW=NO\nPORT=80x\n", 0, 0, 0, 0, 9000, 0, 0, 0},
        {"[SETUP]\nPORT=0\n", 0, 0, 1, 1, 9000, 0, 0, 0},
        {"[SETUP]\nPORT=70000\n[KEEPALIVE]\nTIMER=30\nRETRY=3\nREBOOT=1\n", 0, 0, 1, 1, 9000, 30, 3, 1},
        {"[KEEPALIVE]\nTIMER=3O\nRETRY=-1\nREBOOT=65536\n", 0, 0, 1, 1, 9000, 0, 0, 0},
        {"[SETUP]\nPORT=65535\n[KEEPALIVE]\nTIMER=65535\n", 0, 0, 1, 1, 65535, 65535, 0, 0},
    };
    for (const auto& c : cases) {
        // Without this a value left by the row before could pass for one read from this file.
        settings() = Settings{};
        folder.write("KRInterface.ini", c.file);
        // This call returns the LOG switch and also stores FMTLOG, which is why cduLineLogging can
        // be checked before readConfiguration runs.
        EXPECT_EQ(readLogSwitches(), c.log) << c.file;
        EXPECT_EQ(settings().cduLineLogging, c.cduLog) << c.file;
        readConfiguration();
        EXPECT_EQ(readFirewallPrompt(), c.firewall) << c.file;
        EXPECT_EQ(settings().dumpSwitch, c.dumps) << c.file;
        EXPECT_EQ(settings().devicePort, c.port) << c.file;
        EXPECT_EQ(settings().keepAliveTimer, c.timer) << c.file;
        EXPECT_EQ(settings().keepAliveRetries, c.retries) << c.file;
        EXPECT_EQ(settings().keepAliveRestart, c.restart) << c.file;
    }
}

// Every new device takes the keep-alive values and FMTLOG as the start-up read
// them; a display panel also its section of the file.
TEST_F(Configuration, EachNewDeviceTakesWhatItsKindReads) {
    folder.write("KRInterface.ini", "[SETUP]\r\nFMTLOG=YES\r\n[KEEPALIVE]\r\nTIMER=30\r\nRETRY=3\r\nREBOOT=1\r\n"
                                    "[DSP737]\r\nFIXED_BARO_MODE=1\r\nFIXED_MINS_MODE=2\r\n");
    // Both reads are needed: this one stores FMTLOG, the next one the keep-alive values.
    readLogSwitches();
    readConfiguration();
    struct Case {
        int kind;
        int baro, mins;
    };
    // The [DSP737] section is in the file for all three kinds, but only the display panel takes 1
    // and 2 from it; the other two keep 0.
    for (const Case c : {Case{kKindAPL737, 0, 0}, Case{kKindFMT, 0, 0}, Case{kKindDSP737, 1, 2}}) {
        const DeviceSettings d = deviceSettings(c.kind);
        EXPECT_EQ(d.keepAliveTimer, 30) << c.kind;
        EXPECT_EQ(d.keepAliveRetries, 3) << c.kind;
        EXPECT_EQ(d.keepAliveRestart, 1) << c.kind;
        EXPECT_TRUE(d.cduLineLogging) << c.kind;
        EXPECT_EQ(d.fixedBaroMode, c.baro) << c.kind;
        EXPECT_EQ(d.fixedMinsMode, c.mins) << c.kind;
    }

    // The display panel's section is read as it stands; the rest stays as the start-up read it.
    struct FileCase {
        const char* file;
        int baro, mins;
    };
    const FileCase files[] = {
        {"[dsp737]\r\nfixed_baro_mode=2\r\n", 2, 0},  // names are case-blind
        {"[DSP737]\r\nFIXED_BARO_MODE=x\r\nFIXED_MINS_MODE=1\r\n", 0, 1},  // not a number: 0
        {"", 0, 0},
    };
    for (const FileCase& f : files) {
        // The start-up readers are not called again after this write. The baro and mins modes
        // follow the new file, while the timer stays 30 although no [KEEPALIVE] section is left.
        folder.write("KRInterface.ini", f.file);
        const DeviceSettings d = deviceSettings(kKindDSP737);
        EXPECT_EQ(d.fixedBaroMode, f.baro) << f.file;
        EXPECT_EQ(d.fixedMinsMode, f.mins) << f.file;
        EXPECT_EQ(d.keepAliveTimer, 30) << f.file;
        EXPECT_TRUE(d.cduLineLogging) << f.file;
    }
}

// A new profile's driver takes the IBD737 servo ends as the file gives them
// when the profile is made.
TEST_F(Configuration, AProfileDriverTakesTheServoEndsAsTheFileSaysThen) {
    struct Case {
        const char* file;
        ProsimServoCalibration servos;
    };
    // The numbers are min and max for flaps, speed brake and yaw damper, in that order. Keys that
    // are absent keep 8500 and 32500, but a key with an unreadable value gives 0, so the last row
    // has a flap range of 8500 to 0. A minimum above its maximum is taken as it stands, as for the
    // yaw damper in the second row.
    const Case cases[] = {
        {"", {}},  // the defaults
        {"[IBD737]\r\nFLAP_SERVO_MIN=9000\r\nFLAP_SERVO_MAX=31000\r\nPRSBRK_SERVO_MIN=100\r\n"
         "PRSBRK_SERVO_MAX=200\r\nYD_SERVO_MIN=32500\r\nYD_SERVO_MAX=8500\r\n",
         {9000, 31000, 100, 200, 32500, 8500}},
        {"[ibd737]\r\nflap_servo_max=x\r\n", {8500, 0, 8500, 32500, 8500, 32500}},  // not a number: 0
    };
    for (const Case& c : cases) {
        folder.write("KRInterface.ini", c.file);
        // The file is read within this call; no start-up read comes between writing it and asking.
        const ProsimServoCalibration got = driverSettings().servos;
        EXPECT_EQ(got.flapMin, c.servos.flapMin) << c.file;
        EXPECT_EQ(got.flapMax, c.servos.flapMax) << c.file;
        EXPECT_EQ(got.brakeMin, c.servos.brakeMin) << c.file;
        EXPECT_EQ(got.brakeMax, c.servos.brakeMax) << c.file;
        EXPECT_EQ(got.yawDamperMin, c.servos.yawDamperMin) << c.file;
        EXPECT_EQ(got.yawDamperMax, c.servos.yawDamperMax) << c.file;
    }
}

// Files a user edited by hand or a failing disk cut short: the program starts
// with the defaults, says which value it did not take, and keeps every line it
// does not know.
TEST_F(Configuration, DamagedFilesGiveDefaultsAndKeepForeignLines) {
    struct Case {
        const char* file;
        std::uint16_t port;
        const char* logLine;  // nullptr: nothing to say
        const char* kept;     // text the file must still hold afterwards
    };
    // A number cut short can still be a valid one: PORT=91 is taken as port 91. A key without a
    // value counts as missing and is filled in without a log line, whereas a wrong value is logged
    // and left in the file. In the last row the damaged section name is not [SETUP], so its PORT=1
    // does not count.
    const Case cases[] = {
        {"", 9000, nullptr, "PORT=9000"},
        {"[SETU", 9000, nullptr, "[SETU"},
        {"[SETUP]\r\nPORT", 9000, nullptr, "[SETUP]"},
        {"[SETUP]\r\nPORT=", 9000, nullptr, "PORT=9000"},
        {"[SETUP]\r\nPORT=91", 91, nullptr, "PORT=91"},
        {"[SETUP]\r\nCOLOUR=blue\r\nPORT=9100\r\n[MINE]\r\nX=1\r\n", 9100, nullptr,
         "[SETUP]\r\nCOLOUR=blue\r\nPORT=9100\r\n[MINE]\r\nX=1\r\n"},
        {"[SETUP]\r\nPORT=nine\r\n", 9000, " - Config - PORT nine is not a port number from 1 to 65535, using 9000 ",
         "PORT=nine"},
        {"[KEEPALIVE]\r\nTIMER=1e3\r\n", 9000, " - Config - KEEPALIVE TIMER=1e3 is not a number from 0 to 65535, using 0 ",
         "TIMER=1e3"},
        {"\x01\xff\xfe[SET\x7fUP]\r\nPORT=1\r\n", 9000, nullptr, "\x01\xff\xfe[SET\x7fUP]\r\nPORT=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The old log goes first, so a line found below can only come from this row.
        std::filesystem::remove_all(folder.path() + "/logs");
        std::filesystem::create_directories(folder.path() + "/logs");
        settings() = Settings{};
        // Switched on by hand, since none of these files has a LOG key.
        settings().loggingSwitch = 1;
        folder.write("KRInterface.ini", c.file);
        openLog();
        readConfiguration();
        // The log is closed before its text is read back.
        closeLog();
        EXPECT_EQ(settings().devicePort, c.port);
        if (c.logLine) {
            EXPECT_NE(TestLog::text().find(c.logLine), std::string::npos) << TestLog::text();
        }
        if (c.kept) {
            EXPECT_NE(folder.read("KRInterface.ini").find(c.kept), std::string::npos);
        }
    }
}

TEST_F(Configuration, LoggingAndFirewallSwitchesAreWrittenBack) {
    folder.write("KRInterface.ini", "[SETUP]\r\nPORT=9000\r\n");
    setLogging(1);
    EXPECT_EQ(settings().loggingSwitch, 1);
    disableFirewallPrompt();
    EXPECT_EQ(settings().firewallPrompt, 0);
    // Keys the file lacks are added at the end of [SETUP], after the existing PORT.
    EXPECT_EQ(folder.read("KRInterface.ini"), "[SETUP]\r\nPORT=9000\r\nLOG=YES\r\nCHECKFW=NO\r\n");
    setLogging(0);
    EXPECT_EQ(settings().loggingSwitch, 0);
    // LOG is changed where it stands, so the order of the lines stays and no second LOG appears.
    EXPECT_EQ(folder.read("KRInterface.ini"), "[SETUP]\r\nPORT=9000\r\nLOG=NO\r\nCHECKFW=NO\r\n");
}

TEST_F(Configuration, SimulatorsAreFoundInTheRegistryAndOnDisk) {
    // These relative names have to land in the scratch folder, because the FSX path in the
    // registry file points to fsx there.
    std::filesystem::create_directories("fsx");
    std::filesystem::create_directories("logs");
    // This machine is 64-bit, so the 32-bit simulators live under Wow6432Node; a
    // key outside it must not be taken.
    folder.write("hklm.ini",
                 "[SOFTWARE\\Wow6432Node\\Microsoft\\microsoft games\\flight simulator\\10.0]\n"
                 "SetupPath=" + folder.path() + "/fsx\n"
                 "[SOFTWARE\\Wow6432Node\\Lockheed Martin\\Prepar3D V2]\n"
                 "SetupPath=" + folder.path() + "/missing\n"
                 "[SOFTWARE\\Microsoft\\microsoft games\\flight simulator\\9.0]\n"
                 "EXE Path=" + folder.path() + "\n");
    settings().loggingSwitch = 1;
    openLog();
    readConfiguration();
    closeLog();

    // 9 is the value for x64, the name expected in the log below. On another machine the keys
    // under Wow6432Node need not be the ones searched.
    if (settings().nativeArchitecture != 9) GTEST_SKIP() << "needs a 64-bit machine";
    // The FS2004 folder exists, but its key stands outside Wow6432Node, so it is not found.
    // Prepar3D has no key at all, and the V2 key names a folder that does not exist; a key alone
    // does not make a simulator installed.
    EXPECT_FALSE(settings().simulatorInstalled(Simulator::FS2004));
    EXPECT_TRUE(settings().simulatorInstalled(Simulator::FSX));
    EXPECT_FALSE(settings().simulatorInstalled(Simulator::Prepar3D));
    EXPECT_FALSE(settings().simulatorInstalled(Simulator::Prepar3DV2));
    EXPECT_STREQ(settings().simulatorPath(Simulator::FSX), (folder.path() + "/fsx").c_str());

    std::string log = TestLog::text();
    EXPECT_NE(log.find(" - Config - Processor architecture = x64 \r\n"), std::string::npos);
    EXPECT_NE(log.find(" - Config - OS Version = "), std::string::npos);
    EXPECT_NE(log.find(" - Config - FSX path = " + folder.path() + "/fsx [OK] \r\n"), std::string::npos);
    // A path that was read but leads nowhere is still logged, marked [ERROR], unlike a key that
    // could not be read.
    EXPECT_NE(log.find(" - Config - P3DV2 path = " + folder.path() + "/missing [ERROR] \r\n"), std::string::npos);
    EXPECT_EQ(log.find("FS9 path"), std::string::npos);  // a failed read is not logged

    // The control panel gets the FSX path (and an empty FS2004 path).
    Core core;
    // Copies what the search stored in the settings into the panel's block, so it has to come
    // after readConfiguration.
    core.publishInstalledSimulators();
    const auto& block = core.panel().block().bytes();
    EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + PanelBlock::kFsxPath), (folder.path() + "/fsx").c_str());
    EXPECT_EQ(block[PanelBlock::kFs2004Path], 0);
}

}  // namespace
