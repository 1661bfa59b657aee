// What SimConnect hands the link's dispatch routine: receive records of any
// kind and length, on a link with the Default profile's data definition.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/simlink/FSXComm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Aircraft profile{kDefaultProfile};  // its tables only
    FSXComm link(Simulator::FSX);
    link.SetDataDefinition(profile.outputTable, profile.outputCount);
    std::uint8_t buffer[64] = {};
    std::uint32_t ack[2] = {};
    link.clientData = {buffer, sizeof buffer, ack};
    FSXComm::DispatchProcRD(data, static_cast<std::uint32_t>(size), &link);
    return 0;
}
