// setup_probe: the start-up's system services as the Wine tests reach them.
//
//   setup_probe version FILE...   one line per file: "a.b.c.d FILE" (0.0.0.0 when it has none)
//   setup_probe driver FILE       the result of installing the driver package FILE
//   setup_probe settings FILE SECTION KEY VALUE
//                                 writes KEY=VALUE into the settings file FILE, then
//                                 prints "ok" or "failed" and every KEY=value given
//                                 after it as read back: setup_probe settings F S K V K2...
#include <cstdio>
#include <cstring>

#include "interface/core/DriverInstaller.h"
#include "platform/PrivateProfile.h"
#include "platform/ProcessAccess.h"

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "version") == 0) {
        for (int i = 2; i < argc; ++i) {
            platform::ProgramVersion v;
            platform::readFileVersion(argv[i], v);
            std::printf("%d.%d.%d.%d %s\n", v.major, v.minor, v.build, v.revision, argv[i]);
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "driver") == 0) {
        std::printf("%d\n", installDriver(argv[2]));
        return 0;
    }
    if (argc >= 6 && std::strcmp(argv[1], "settings") == 0) {
        const char* file = argv[2];
        const char* section = argv[3];
        std::printf("%s\n", platform::writeProfileString(section, argv[4], argv[5], file) ? "ok" : "failed");
        for (int i = 4; i < argc; i += (i == 4 ? 2 : 1)) {
            char value[256];
            platform::getProfileString(section, argv[i], "", value, sizeof value, file);
            std::printf("%s=%s\n", argv[i], value);
        }
        return 0;
    }
    std::fprintf(stderr, "usage: setup_probe version FILE... | driver FILE | settings FILE SECTION KEY VALUE [KEY...]\n");
    return 1;
}
