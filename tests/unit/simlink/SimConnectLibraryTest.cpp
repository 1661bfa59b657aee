// Where the 64-bit simulators' SimConnect client library is looked for, in
// order, and what a missing one leaves for the user. The library that is
// loaded is our SimConnect stand-in, built beside this test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SimlinkFixture.h"
#include "interface/simlink/SimConnectLibrary.h"
#include "platform/Files.h"

namespace {

// Cuts the library lookup off from the machine the test runs on: registry values come from a file
// in the scratch folder and the SDK variables start unset, so a place appears in a list only
// because the test provided for it.
class SixtyFourBitLibrary : public SimlinkFixture {
protected:
    void SetUp() override {
        SimlinkFixture::SetUp();
        // Only the name is set here. A test that writes no hklm.ini runs with no registry values
        // at all.
        setenv("KR_HKLM_FILE", (folder.path() + "/hklm.ini").c_str(), 1);
        unsetenv("MSFS_SDK");
        unsetenv("MSFS2024_SDK");
    }
    // The environment belongs to the whole process, so what a test set would otherwise reach the
    // tests that run after it.
    void TearDown() override {
        unsetenv("KR_HKLM_FILE");
        unsetenv("MSFS_SDK");
        unsetenv("MSFS2024_SDK");
        SimlinkFixture::TearDown();
    }
    // The place expected first for every simulator: SimConnect.dll in the folder of the running
    // test program. The cut drops the last slash, and joinPath puts the separator back.
    static std::string own() {
        const std::string program = platform::executablePath();
        return platform::joinPath(program.substr(0, program.find_last_of('/')), "SimConnect.dll");
    }
};

// Sets up one SDK through the registry file and one through the environment, then compares whole
// lists, so an extra place, a lost one or a changed order all fail.
TEST_F(SixtyFourBitLibrary, PlacesAreOwnFolderThenSdkThenSimulator) {
    folder.write("hklm.ini", "[SOFTWARE\\Lockheed Martin\\Prepar3D v5 SDK]\nSetupPath=D:\\P3D5SDK\n");
    setenv("MSFS_SDK", "C:\\MSFS SDK", 1);
    struct Case {
        Simulator simulator;
        int major;
        const char* simulatorFolder;
        std::vector<std::string> places;
    };
    // The rows differ in which SDK is known. MSFS2020 has MSFS_SDK and gets three places; MSFS2024
    // has no variable of its own set and does not borrow that one. Prepar3D 5 takes SetupPath from
    // the registry file, and its empty simulator folder adds no place. Prepar3D 4 has no SDK
    // section, and the one for v5 is not offered to it.
    const Case cases[] = {
        {Simulator::MSFS2020, 1, "C:\\MSFS",
         {own(), platform::joinPath("C:\\MSFS SDK", "SimConnect SDK\\lib\\SimConnect.dll"),
          platform::joinPath("C:\\MSFS", "SimConnect.dll")}},
        {Simulator::MSFS2024, 1, "C:\\MSFS24", {own(), platform::joinPath("C:\\MSFS24", "SimConnect.dll")}},
        {Simulator::Prepar3D64, 5, "", {own(), platform::joinPath("D:\\P3D5SDK", "lib\\SimConnect\\SimConnect.dll")}},
        {Simulator::Prepar3D64, 4, "E:\\P3D4", {own(), platform::joinPath("E:\\P3D4", "SimConnect.dll")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SimConnectLibrary::sixtyFourBitPlaces(c.simulator, c.major, c.simulatorFolder), c.places)
            << simulatorShortName(c.simulator) << " " << c.major;
    }
}

TEST_F(SixtyFourBitLibrary, TheFirstPlaceThatLoadsIsTakenAndAMissingOneSaysWhereItWasLookedFor) {
    // The build puts the stand-in beside this test under the name looked for.
    SimConnectLibrary beside;
    // The test's own folder comes first in the list, so the load succeeds although nothing was put
    // into the simulator folder.
    EXPECT_EQ(beside.LoadSimConnect(Simulator::MSFS2020, 1, folder.path() + "/sim"), 1);
    EXPECT_EQ(std::string(beside.path()), own());

    // The stand-in as an SDK installs it.
    const std::string program = platform::executablePath();
    const std::string standIn = program.substr(0, program.find_last_of('/')) + "/simconnect.so";
    const std::string sdk = folder.path() + "/MSFS SDK";
    std::filesystem::create_directories(sdk + "/SimConnect SDK/lib");
    // The copy is named SimConnect.so while the place asked for below ends in SimConnect.dll with
    // backslashes: the load has to find the one for the other, and path() still gives the place as
    // it was asked for.
    std::filesystem::copy_file(standIn, sdk + "/SimConnect SDK/lib/SimConnect.so");
    const std::string nowhere = platform::joinPath(folder.path() + "/sim", "SimConnect.dll");
    const std::string inSdk = platform::joinPath(sdk, "SimConnect SDK\\lib\\SimConnect.dll");

    SimConnectLibrary library;
    // The failure comes first on the same object, so that the success after it also shows the old
    // problem text being cleared.
    EXPECT_EQ(library.LoadFirstOf(Simulator::MSFS2020, {nowhere}), 0);
    EXPECT_FALSE(library.problem().empty());
    EXPECT_TRUE(logged(" - SimConnect - SimConnect.dll NOT FOUND for MSFS2020, looked for: " + nowhere)) << TestLog::text();
    EXPECT_EQ(library.LoadFirstOf(Simulator::MSFS2020, {nowhere, inSdk}), 1);
    EXPECT_TRUE(library.problem().empty());
    EXPECT_EQ(std::string(library.path()), inSdk);
    EXPECT_NE(library.functions().Open, nullptr);
}

// The later functions are taken when the library has them; one without them
// loads as before, the substitute of a test likewise.
TEST_F(SixtyFourBitLibrary, OptionalFunctionsAreTakenWhenThereAndNeverRequired) {
    SimConnectLibrary beside;
    ASSERT_EQ(beside.LoadSimConnect(Simulator::MSFS2024, 1, folder.path() + "/sim"), 1);
    EXPECT_NE(beside.optionalFunctions().SetDataOnSimObject, nullptr);
    EXPECT_NE(beside.optionalFunctions().GetLastSentPacketID, nullptr);
    EXPECT_NE(beside.optionalFunctions().TransmitClientEvent_EX1, nullptr);
    EXPECT_NE(beside.optionalFunctions().EnumerateInputEvents, nullptr);
    EXPECT_NE(beside.optionalFunctions().SubscribeInputEvent, nullptr);
    EXPECT_NE(beside.optionalFunctions().UnsubscribeInputEvent, nullptr);
    EXPECT_NE(beside.optionalFunctions().GetInputEvent, nullptr);
    EXPECT_NE(beside.optionalFunctions().SetInputEvent, nullptr);
    // Unloading clears the required functions too, which the first UseFunctions below relies on to
    // get a set of nulls.
    beside.UnloadSimConnect();
    EXPECT_EQ(beside.optionalFunctions().TransmitClientEvent_EX1, nullptr) << "forgotten with the library";

    SimConnectLibrary substitute;
    substitute.UseFunctions(beside.functions(), "classic");  // the 19 of the unloaded one: all null
    EXPECT_FALSE(substitute.loaded());
    // Loaded again so that the same functions() call now yields real pointers; the substitute goes
    // from not loaded to loaded by them alone.
    ASSERT_EQ(beside.LoadSimConnect(Simulator::MSFS2024, 1, folder.path() + "/sim"), 1);
    substitute.UseFunctions(beside.functions(), "classic");
    EXPECT_TRUE(substitute.loaded()) << "no optional function is required";
    // UseFunctions is handed the required functions only, so the optional ones stay null here
    // although the library they came from has them.
    EXPECT_EQ(substitute.optionalFunctions().SetDataOnSimObject, nullptr);
}

}  // namespace
