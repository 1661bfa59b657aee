/*
 * Finds a SimConnect client library, loads it and fills two tables of function pointers, one
 * required and one optional. LoadSimConnect tries a list of places that depends on whether the
 * simulator is 64-bit, and the first library that loads ends the search; resolveLoaded then looks
 * up its functions and sets complete_. UseFunctions fills the same tables from the caller's
 * pointers, and substituted_ then stands in for a loaded library. Once either is in place,
 * LoadSimConnect only reports the existing state until UnloadSimConnect resets it.
 */
#include "interface/simlink/SimConnectLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "interface/base/Log.h"
#include "platform/Files.h"
#include "platform/Registry.h"

namespace {
constexpr const char* kTag = "SimConnect";

// Where each 64-bit simulator's SDK puts its SimConnect client library: the
// SDK's folder from an environment variable or a registry value (the key
// carries Prepar3D's major version), and the library below it.
struct SdkPlace {
    Simulator simulator;
    const char* environment;   // null: none
    const char* registryKey;   // printf form with the major version; null: none
    // Read only when registryKey is set, so it may be null in the rows that use an environment
    // variable.
    const char* registryValue;
    const char* library;
};
// A simulator without a row here has no SDK place and is searched for only beside the program and
// in its own folder.
constexpr SdkPlace kSdkPlaces[] = {
    {Simulator::Prepar3D64, nullptr, "SOFTWARE\\Lockheed Martin\\Prepar3D v%d SDK", "SetupPath",
     "lib\\SimConnect\\SimConnect.dll"},
    {Simulator::MSFS2020, "MSFS_SDK", nullptr, nullptr, "SimConnect SDK\\lib\\SimConnect.dll"},
    {Simulator::MSFS2024, "MSFS2024_SDK", nullptr, nullptr, "SimConnect SDK\\lib\\SimConnect.dll"},
};
constexpr const char* kSixtyFourBitName = "SimConnect.dll";

// The separator itself is dropped: "C:\\Sim\\a.exe" gives "C:\\Sim". A path with no separator
// gives an empty string.
std::string folderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The environment variable comes first, and an empty one counts as unset. For the registry,
// `major` is put into the key, so 5 asks for "Prepar3D v5 SDK". An empty result means that no SDK
// was found, and the caller then leaves that place out.
std::string sdkFolder(const SdkPlace& place, int major) {
    if (place.environment) {
        if (const char* value = std::getenv(place.environment); value && *value) return value;
    }
    if (place.registryKey) {
        char key[128], value[260] = {};
        std::snprintf(key, sizeof key, place.registryKey, major);
        if (platform::readMachineText(key, place.registryValue, value, sizeof value) && value[0]) return value;
    }
    return {};
}

}  // namespace

// The order of the result is the order of the search: the program's own folder, the SDK, the
// simulator's folder. Nothing here tests whether a file exists; LoadFirstOf finds that out by
// loading.
std::vector<std::string> SimConnectLibrary::sixtyFourBitPlaces(Simulator simulator, int major,
                                                               const std::string& simulatorFolder) {
    std::vector<std::string> places{platform::joinPath(folderOf(platform::executablePath()), kSixtyFourBitName)};
    for (const SdkPlace& place : kSdkPlaces) {
        if (place.simulator != simulator) continue;
        const std::string sdk = sdkFolder(place, major);
        if (!sdk.empty()) places.push_back(platform::joinPath(sdk, place.library));
    }
    if (!simulatorFolder.empty()) places.push_back(platform::joinPath(simulatorFolder, kSixtyFourBitName));
    return places;
}

SimConnectLibrary::~SimConnectLibrary() = default;

void SimConnectLibrary::candidatePath(int position, char* out, std::size_t size) {
    if (!out || size == 0) return;
    // Position 0 is the bare library name, which leaves the search to the system; a position out
    // of range gets the same. Positions from 1 to kCandidates - 1 use kAssemblyFolders[position -
    // 1].
    if (position <= 0 || position >= kCandidates) {
        std::snprintf(out, size, "%s", kLibraryName);
        return;
    }
    std::snprintf(out, size, "%s\\winsxs\\%s%s", platform::windowsFolder().c_str(), kAssemblyFolders[position - 1],
                  kLibraryName);
}

bool SimConnectLibrary::resolve() {
    void* found[simconnect::kFunctionCount] = {};
    for (int i = 0; i < simconnect::kFunctionCount; ++i) {
        found[i] = library_.symbol(simconnect::kFunctionNames[i]);
        // One missing required function ends the attempt before either table has been written.
        if (!found[i]) return false;
    }
    simconnect::Functions& f = functions_;
    int i = 0;
    // Each call takes the next pointer, so the calls below must stay in the order of
    // kFunctionNames: Open gets found[0] and ClearInputGroup found[18]. The cast accepts any
    // pointer, so the compiler would not notice two swapped lines.
    auto take = [&found, &i](auto& entry) { entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(found[i++]); };
    take(f.Open);
    take(f.Close);
    take(f.CallDispatch);
    take(f.RequestDataOnSimObject);
    take(f.SubscribeToSystemEvent);
    take(f.AddToDataDefinition);
    take(f.ClearDataDefinition);
    take(f.MapClientEventToSimEvent);
    take(f.TransmitClientEvent);
    take(f.MapClientDataNameToID);
    take(f.AddToClientDataDefinition);
    take(f.RequestClientData);
    take(f.SetClientData);
    take(f.ClearClientDataDefinition);
    take(f.RequestDataOnSimObjectType);
    take(f.SetNotificationGroupPriority);
    take(f.AddClientEventToNotificationGroup);
    take(f.RequestSystemState);
    take(f.ClearInputGroup);
    simconnect::OptionalFunctions& o = optional_;
    void* later[simconnect::kOptionalFunctionCount] = {};
    // Missing names stay null here without failing the load, so a caller must test an optional
    // entry before using it.
    for (int k = 0; k < simconnect::kOptionalFunctionCount; ++k)
        later[k] = library_.symbol(simconnect::kOptionalFunctionNames[k]);
    // takeLater counts with the same variable, which stands at 19 after the required functions;
    // without the reset it would read past the 8 optional entries. Its calls must likewise follow
    // kOptionalFunctionNames.
    i = 0;
    auto takeLater = [&later, &i](auto& entry) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(later[i++]);
    };
    takeLater(o.SetDataOnSimObject);
    takeLater(o.GetLastSentPacketID);
    takeLater(o.TransmitClientEvent_EX1);
    takeLater(o.EnumerateInputEvents);
    takeLater(o.SubscribeInputEvent);
    takeLater(o.UnsubscribeInputEvent);
    takeLater(o.GetInputEvent);
    takeLater(o.SetInputEvent);
    return true;
}

int SimConnectLibrary::LoadSimConnect(Simulator simulator, int major, const std::string& simulatorFolder) {
    // Neither the simulator nor the folder is looked at again here: to load for another simulator,
    // call UnloadSimConnect first.
    if (library_.isLoaded() || substituted_) {
        writeLog(kTag, "SimConnect.dll already loaded");
        // A library that lacked a function stays loaded but is never called.
        if (!complete_) {
            writeLog(kTag, "GetProcAddress Error, need to abort");
            return 0;
        }
        return 1;
    }
    if (is64BitSimulator(simulator))
        return LoadFirstOf(simulator, sixtyFourBitPlaces(simulator, major, simulatorFolder));
    char candidate[sizeof path_];
    for (int position = 0; position < kCandidates; ++position) {
        if (position == 1 && simulator == Simulator::FSX) continue;  // that assembly is not FSX's
        candidatePath(position, candidate, sizeof candidate);
        // The search ends at the first library that loads, even if resolveLoaded then finds a
        // function missing; later candidates are not tried.
        if (library_.load(candidate)) {
            std::snprintf(path_, sizeof path_, "%s", candidate);
            return resolveLoaded();
        }
    }
    writeLog(kTag, "SimConnect.dll NOT FOUND");
    return 0;
}

int SimConnectLibrary::LoadFirstOf(Simulator simulator, const std::vector<std::string>& places) {
    // Text from an earlier failed search must not remain when this one succeeds.
    problem_.clear();
    for (const std::string& place : places) {
        if (library_.load(place.c_str())) {
            // Loading used the full `place`; a path too long for path_ is shortened only in this
            // copy.
            std::snprintf(path_, sizeof path_, "%s", place.c_str());
            return resolveLoaded();
        }
    }
    std::string tried;
    for (const std::string& place : places) tried += (tried.empty() ? "" : "; ") + place;
    writeLog(kTag, "SimConnect.dll NOT FOUND for %s, looked for: %s", simulatorShortName(simulator), tried.c_str());
    problem_ = "64-bit SimConnect.dll not found beside KRInterface, in the SDK or in the simulator's folder";
    return 0;
}

// Runs after a successful load. On failure both tables are emptied but the library is not
// unloaded, so the next LoadSimConnect takes its already-loaded branch and returns 0 again.
int SimConnectLibrary::resolveLoaded() {
    complete_ = resolve();
    if (!complete_) {
        functions_ = simconnect::Functions{};
        optional_ = simconnect::OptionalFunctions{};
        writeLog(kTag, "GetProcAddress Error, need to abort");
        return 0;
    }
    writeLog(kTag, "Loaded '%s'", path_);
    return 1;
}

// The tables are cleared along with the library because their pointers lead into its code, which
// may no longer be mapped. Clearing substituted_ as well lets the next LoadSimConnect search again
// after UseFunctions.
void SimConnectLibrary::UnloadSimConnect() {
    library_.unload();
    substituted_ = false;
    complete_ = false;
    functions_ = simconnect::Functions{};
    optional_ = simconnect::OptionalFunctions{};
    path_[0] = '\0';
    writeLog(kTag, "SimConnect.dll unloaded");
}

void SimConnectLibrary::UseFunctions(const simconnect::Functions& table, const char* label,
                                     const simconnect::OptionalFunctions& optional) {
    library_.unload();
    functions_ = table;
    optional_ = optional;
    // From here LoadSimConnect treats the table as a loaded library and does not search.
    substituted_ = true;
    // Gathered in an array only so that one loop can test them for null; their order does not
    // matter. A function added to Functions must be added here too, and the assertion compares the
    // count with kFunctionCount.
    const void* entries[] = {
        reinterpret_cast<const void*>(table.Open), reinterpret_cast<const void*>(table.Close),
        reinterpret_cast<const void*>(table.CallDispatch), reinterpret_cast<const void*>(table.RequestDataOnSimObject),
        reinterpret_cast<const void*>(table.SubscribeToSystemEvent),
        reinterpret_cast<const void*>(table.AddToDataDefinition),
        reinterpret_cast<const void*>(table.ClearDataDefinition),
        reinterpret_cast<const void*>(table.MapClientEventToSimEvent),
        reinterpret_cast<const void*>(table.TransmitClientEvent),
        reinterpret_cast<const void*>(table.MapClientDataNameToID),
        reinterpret_cast<const void*>(table.AddToClientDataDefinition),
        reinterpret_cast<const void*>(table.RequestClientData), reinterpret_cast<const void*>(table.SetClientData),
        reinterpret_cast<const void*>(table.ClearClientDataDefinition),
        reinterpret_cast<const void*>(table.RequestDataOnSimObjectType),
        reinterpret_cast<const void*>(table.SetNotificationGroupPriority),
        reinterpret_cast<const void*>(table.AddClientEventToNotificationGroup),
        reinterpret_cast<const void*>(table.RequestSystemState), reinterpret_cast<const void*>(table.ClearInputGroup)};
    static_assert(sizeof entries / sizeof entries[0] == simconnect::kFunctionCount);
    complete_ = true;
    // Only the required functions decide this; null entries in `optional` do not make the table
    // incomplete.
    for (const void* entry : entries)
        if (!entry) complete_ = false;
    std::snprintf(path_, sizeof path_, "%s", label ? label : "");
}
