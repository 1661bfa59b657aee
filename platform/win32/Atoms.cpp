/*
 * Forwards to the Windows global atom table and message registration, turning away null or empty
 * names and atom 0 beforehand.
 */
#include <windows.h>

#include "platform/Atoms.h"

namespace platform {

Atom addGlobalAtom(const char* name) {
    if (!name || !*name) return 0;
    return GlobalAddAtomA(name);
}

Atom findGlobalAtom(const char* name) {
    if (!name || !*name) return 0;
    return GlobalFindAtomA(name);
}

int globalAtomName(Atom atom, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    if (atom == 0) return 0;
    return static_cast<int>(GlobalGetAtomNameA(atom, buffer, size));
}

bool deleteGlobalAtom(Atom atom) {
    if (atom == 0) return false;
    // GlobalDeleteAtom returns 0 in success too, so the outcome is read from the last error, which
    // must be cleared first.
    SetLastError(ERROR_SUCCESS);
    GlobalDeleteAtom(atom);
    return GetLastError() == ERROR_SUCCESS;
}

std::uint32_t registerWindowMessage(const char* name) {
    if (!name || !*name) return 0;
    return RegisterWindowMessageA(name);
}

}  // namespace platform
