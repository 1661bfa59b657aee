// A device's first message: the kind its descriptor names and, for the text
// devices, the identification fields after it with their version numbers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interface/devices/DeviceKinds.h"
#include "interface/devices/IPDevice.h"
#include "interface/net/Comm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As the connection keeps it: at most 127 characters, zero-terminated.
    char descriptor[sizeof Comm::descriptor] = {};
    std::memcpy(descriptor, data, size < sizeof descriptor - 1 ? size : sizeof descriptor - 1);
    findDeviceKind(descriptor);
    IdentificationFields fields;
    if (IPDevice::parseIdentification(descriptor, fields)) {
        IPDevice::hardwareVersion(fields.hwver);
        IPDevice::firmwareVersion(fields.swver);
    }
    return 0;
}
