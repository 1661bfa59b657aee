// setup_probe: the start-up's system services as the Wine tests reach them.
//
//   setup_probe version FILE...   one line per file: "a.b.c.d FILE" (0.0.0.0 when it has none)
//   setup_probe driver FILE       the result of installing the driver package FILE
#include <cstdio>
#include <cstring>

#include "interface/core/DriverInstaller.h"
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
    std::fprintf(stderr, "usage: setup_probe version FILE... | setup_probe driver FILE\n");
    return 1;
}
