#include "interface/simlink/SimConnectLibrary.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "interface/base/Log.h"

namespace {
constexpr const char* kTag = "SimConnect";
}

SimConnectLibrary::~SimConnectLibrary() = default;

void SimConnectLibrary::candidatePath(int position, char* out, std::size_t size) {
    if (!out || size == 0) return;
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
        if (!found[i]) return false;
    }
    simconnect::Functions& f = functions_;
    int i = 0;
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
    return true;
}

int SimConnectLibrary::LoadSimConnect(Simulator simulator) {
    if (library_.isLoaded() || substituted_) {
        writeLog(kTag, "SimConnect.dll already loaded");
        // A library that lacked a function stays loaded but is never called.
        if (!complete_) {
            writeLog(kTag, "GetProcAddress Error, need to abort");
            return 0;
        }
        return 1;
    }
    char candidate[sizeof path_];
    for (int position = 0; position < kCandidates; ++position) {
        if (position == 1 && simulator == Simulator::FSX) continue;  // that assembly is not FSX's
        candidatePath(position, candidate, sizeof candidate);
        if (library_.load(candidate)) {
            std::snprintf(path_, sizeof path_, "%s", candidate);
            break;
        }
    }
    if (!library_.isLoaded()) {
        writeLog(kTag, "SimConnect.dll NOT FOUND");
        return 0;
    }
    complete_ = resolve();
    if (!complete_) {
        functions_ = simconnect::Functions{};
        writeLog(kTag, "GetProcAddress Error, need to abort");
        return 0;
    }
    writeLog(kTag, "Loaded '%s'", path_);
    return 1;
}

void SimConnectLibrary::UnloadSimConnect() {
    library_.unload();
    substituted_ = false;
    complete_ = false;
    functions_ = simconnect::Functions{};
    path_[0] = '\0';
    writeLog(kTag, "SimConnect.dll unloaded");
}

void SimConnectLibrary::UseFunctions(const simconnect::Functions& table, const char* label) {
    library_.unload();
    functions_ = table;
    substituted_ = true;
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
    for (const void* entry : entries)
        if (!entry) complete_ = false;
    std::snprintf(path_, sizeof path_, "%s", label ? label : "");
}
