/*
 * Looks up rows in the constant tables of device kinds and panel firmware; each function returns
 * the first match, or null.
 */
#include "interface/devices/DeviceKinds.h"

#include <cstring>

const DeviceKind* findDeviceKind(const char* received) {
    if (!received) return nullptr;
    const std::size_t length = strnlen(received, 64);
    if (length == 0) return nullptr;
    for (const DeviceKind& kind : kDeviceKinds) {
        std::size_t whole = std::strlen(kind.descriptor);
        while (whole > 0 && kind.descriptor[whole - 1] == ' ') --whole;
        // The trailing space of "Kestrova FMT " counts here: "Kestrova FMT7" differs from it at
        // the 13th character and goes on to its own row.
        if (length >= whole && std::strncmp(kind.descriptor, received, length) == 0) return &kind;
    }
    return nullptr;
}

const DeviceKind* deviceKindById(int id) {
    for (const DeviceKind& kind : kDeviceKinds)
        if (kind.id == id) return &kind;
    return nullptr;
}

const PanelFirmware* findPanelFirmware(const char* model) {
    if (!model) return nullptr;
    for (const PanelFirmware& row : kPanelFirmware)
        if (std::strncmp(model, row.model, 16) == 0) return &row;
    return nullptr;
}
