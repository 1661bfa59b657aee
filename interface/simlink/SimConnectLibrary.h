#pragma once
// The SimConnect client library, loaded at run time so that one KRInterface
// works with whichever SimConnect the machine has: for the 32-bit simulators
// found by name first, then in the side-by-side assembly folders of the Windows
// folder; for the 64-bit simulators beside KRInterface, then in the
// simulator's SDK, then in the simulator's folder. Its 19 functions are
// resolved by name and all must exist; the later optional ones are taken
// when the library has them.
#include <string>
#include <vector>

#include "interface/base/Simulator.h"
#include "interface/simlink/SimConnectApi.h"
#include "platform/DynamicLibrary.h"

class SimConnectLibrary {
public:
    static constexpr int kCandidates = 5;
    static constexpr const char* kLibraryName = "simconnect.dll";
    static constexpr const char* kAssemblyFolders[4] = {
        "x86_microsoft.esp.simconnect_67c7c14424d61b5b_1.0.20.0_none_27a6545ce93c81e5\\",
        "x86_microsoft.flightsimulator.simconnect_67c7c14424d61b5b_10.0.61259.0_none_55f5ecdc14f60568\\",
        "x86_microsoft.flightsimulator.simconnect_67c7c14424d61b5b_10.0.61242.0_none_e079b46b85043c20\\",
        "x86_microsoft.flightsimulator.simconnect_67c7c14424d61b5b_10.0.60905.0_none_dd92b94d8a196297\\",
    };

    // 1 when the library is loaded with all 19 functions (log tag "SimConnect").
    // FSX skips the first assembly folder (Prepar3D's). A 64-bit simulator's
    // places take its executable's major version (Prepar3D's SDK is named by
    // it) and its folder; when the library is in none of them, problem() says
    // which file is missing.
    int LoadSimConnect(Simulator simulator, int major = 0, const std::string& simulatorFolder = {});
    // Loads the first of `places` that loads, for a 64-bit simulator; when none
    // does, logs every place and problem() says which file is missing.
    int LoadFirstOf(Simulator simulator, const std::vector<std::string>& places);
    // What the user should know of the last load that found no library; empty otherwise.
    const std::string& problem() const { return problem_; }

    // The places of a 64-bit simulator's library, in the order they are tried:
    // KRInterface's own folder, the SDK's folder (its environment variable or
    // registry entry, when set), the simulator's folder (when known).
    static std::vector<std::string> sixtyFourBitPlaces(Simulator simulator, int major,
                                                       const std::string& simulatorFolder);
    // Releases the library; logs "SimConnect.dll unloaded" in any case.
    void UnloadSimConnect();

    // The candidate path at `position` 0..4 (position 0 is the bare name).
    static void candidatePath(int position, char* out, std::size_t size);

    bool loaded() const { return complete_; }
    const simconnect::Functions& functions() const { return functions_; }
    // The optional functions the library has; those it lacks are null.
    const simconnect::OptionalFunctions& optionalFunctions() const { return optional_; }
    const char* path() const { return path_; }

    // Takes `table` as the library, as if loaded from `label` (tests, which put
    // their own functions in SimConnect's place); a table with a missing
    // function counts as incomplete; `optional` are its optional functions.
    // UnloadSimConnect forgets it.
    void UseFunctions(const simconnect::Functions& table, const char* label,
                      const simconnect::OptionalFunctions& optional = {});

    SimConnectLibrary() = default;
    // Releases the library when it is still loaded.
    ~SimConnectLibrary();
    SimConnectLibrary(const SimConnectLibrary&) = delete;
    SimConnectLibrary& operator=(const SimConnectLibrary&) = delete;

private:
    bool resolve();
    // Resolves the functions of the library just loaded; 1 when all are there.
    int resolveLoaded();

    platform::DynamicLibrary library_;
    bool substituted_ = false;
    bool complete_ = false;  // every function resolved
    char path_[260] = {};
    simconnect::Functions functions_{};
    simconnect::OptionalFunctions optional_{};
    std::string problem_;
};

