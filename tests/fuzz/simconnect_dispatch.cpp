// What SimConnect hands the link's dispatch routine: receive records of any
// kind and length, on a Flight Simulator 2020 link with the Default profile's
// data definition and rows naming input events, whose list it has asked for.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/simlink/FSXComm.h"
#include "interface/simlink/SimConnectLibrary.h"

namespace {

using simconnect::Handle;
using simconnect::Result;
using U = std::uint32_t;

// A library whose every call does nothing and succeeds; given again for each
// link, which lets go of its library when it goes.
SimConnectLibrary& quietLibrary() {
    // The library and both tables last as long as the process, so the pointer a link receives
    // stays good from one input to the next.
    static SimConnectLibrary library;
    static simconnect::Functions f;
    static simconnect::OptionalFunctions o;
    // The initializer of a static runs once, on the first call, so the tables are filled a single
    // time; the bool exists only to give that initializer something to set.
    static const bool made = [] {
        // The comma makes this two steps: the caller's handle is set to null, then 0 is returned
        // as the result.
        f.Open = [](Handle* h, const char*, void*, U, void*, U) -> Result { return *h = nullptr, 0; };
        f.Close = [](Handle) -> Result { return 0; };
        // The dispatch procedure passed in is never called, so no record reaches a link through
        // this library; the only one comes from the direct DispatchProcRD call below.
        f.CallDispatch = [](Handle, simconnect::DispatchProc, void*) -> Result { return 0; };
        f.RequestDataOnSimObject = [](Handle, U, U, U, U, U, U, U, U) -> Result { return 0; };
        f.SubscribeToSystemEvent = [](Handle, U, const char*) -> Result { return 0; };
        f.AddToDataDefinition = [](Handle, U, const char*, const char*, U, float, U) -> Result { return 0; };
        f.ClearDataDefinition = [](Handle, U) -> Result { return 0; };
        f.MapClientEventToSimEvent = [](Handle, U, const char*) -> Result { return 0; };
        f.TransmitClientEvent = [](Handle, U, U, U, U, U) -> Result { return 0; };
        f.MapClientDataNameToID = [](Handle, const char*, U) -> Result { return 0; };
        f.AddToClientDataDefinition = [](Handle, U, U, U, float, U) -> Result { return 0; };
        f.RequestClientData = [](Handle, U, U, U, U, U, U, U, U) -> Result { return 0; };
        f.SetClientData = [](Handle, U, U, U, U, U, void*) -> Result { return 0; };
        f.ClearClientDataDefinition = [](Handle, U) -> Result { return 0; };
        f.RequestDataOnSimObjectType = [](Handle, U, U, U, U) -> Result { return 0; };
        f.SetNotificationGroupPriority = [](Handle, U, U) -> Result { return 0; };
        f.AddClientEventToNotificationGroup = [](Handle, U, U, std::int32_t) -> Result { return 0; };
        f.RequestSystemState = [](Handle, U, const char*) -> Result { return 0; };
        f.ClearInputGroup = [](Handle, U) -> Result { return 0; };
        // Success is reported but no list follows: pages of input events can come only from the
        // fuzz input itself.
        o.EnumerateInputEvents = [](Handle, U) -> Result { return 0; };
        o.SubscribeInputEvent = [](Handle, std::uint64_t) -> Result { return 0; };
        o.UnsubscribeInputEvent = [](Handle, std::uint64_t) -> Result { return 0; };
        o.GetInputEvent = [](Handle, U, std::uint64_t) -> Result { return 0; };
        o.SetInputEvent = [](Handle, std::uint64_t, U, const void*) -> Result { return 0; };
        return true;
    }();
    (void)made;
    // Kept outside the once-only initializer because it has to run for each new link, while the
    // tables it hands over stay the same.
    library.UseFunctions(f, "quiet", o);
    return library;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Aircraft profile{kDefaultProfile};  // its tables only
    static const std::vector<OutputRow> rows = [] {
        // A copy of the profile's table, so that rows can be added behind it; `profile` is
        // declared first because this initializer reads it.
        std::vector<OutputRow> r(profile.outputTable, profile.outputTable + profile.outputCount);
        r.push_back({.sourceKind = kSourceInputEvent, .inputEvent = "LIGHTING_LANDING_1"});
        r.push_back({.sourceKind = kSourceInputEvent, .inputEvent = "A"});
        return r;
    }();
    // Static because the link is given its address; `rows` is static for the same reason.
    static const InputRow setter{.actionKind = kActionInputEvent, .inputEvent = "B"};
    // A new link for each input, so nothing one record did to a link is carried over to the next
    // and a failing input repeats on its own.
    FSXComm link(Simulator::MSFS2020, nullptr, &quietLibrary());
    // The rows and the setter go in before the poll, so the link knows which input events are
    // named by the time it asks for the list.
    link.SetDataDefinition(rows.data(), static_cast<int>(rows.size()));
    link.SetEventKeys(&setter, 1);
    link.inputEvents().poll(0);  // the list asked for: its pages are taken
    std::uint8_t buffer[64] = {};
    std::uint32_t ack[2] = {};
    link.clientData = {buffer, sizeof buffer, ack};
    // The whole input is one record and its true size goes along, even when that is 0 or less than
    // a record's header. The last argument is how the procedure finds the link it works on.
    FSXComm::DispatchProcRD(data, static_cast<std::uint32_t>(size), &link);
    return 0;
}
