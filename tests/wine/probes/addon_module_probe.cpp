// addon_module_probe FOLDER: an add-on module stand-in (tools/simemulator
// AddonModule) loaded into this process by the system's library loader: it
// must sit at its base below 4 GiB, show in the process's module list under
// its name, keep what is written into it, carry the file version given, and
// leave the list and the disk when unloaded. Prints "ok" or what failed.
#include <cstdio>
#include <string>

#include "platform/Files.h"
#include "platform/ProcessAccess.h"
#include "platform/Threading.h"
#include "tools/simemulator/AddonModule.h"

namespace {

bool listed(const std::string& name, std::uint32_t base) {
    const platform::ProcessHandle self = platform::openProcess(platform::currentProcessId());
    bool found = false;
    for (const platform::ModuleInfo& m : platform::processModules(self))
        if (m.baseName == name && m.base == base) found = true;
    platform::closeProcess(self);
    return found;
}

int failed(const char* what) {
    std::printf("FAIL: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return failed("usage: addon_module_probe FOLDER");
    AddonModule module;
    AddonModule::Options options;
    options.imageSize = 0x120000;
    options.version[0] = 1;
    options.version[1] = 2;
    options.version[2] = 6;
    options.version[3] = 20;
    std::string error;
    if (!module.load(argv[1], "fmgs.dll", options, &error)) return failed(error.c_str());
    if (module.base() < 0x10000 || module.size() < 0x120000) return failed("image placed or sized wrongly");
    if (!listed("fmgs.dll", module.base())) return failed("not in the module list at its base");
    if (!module.putU32(0x11F000, 0x12345678)) return failed("the image cannot be written");
    std::uint32_t back = 0;
    const platform::ProcessHandle self = platform::openProcess(platform::currentProcessId());
    const bool read = platform::readProcessMemory(self, module.address(0x11F000), &back, 4);
    platform::closeProcess(self);
    if (!read || back != 0x12345678) return failed("the written value does not read back");
    if (module.putU32(0x10, 1)) return failed("the headers were writable");
    platform::ProgramVersion version;
    if (!platform::readFileVersion(module.path().c_str(), version)) return failed("no file version");
    if (version.major != 1 || version.minor != 2 || version.build != 6 || version.revision != 20)
        return failed("another file version");
    const std::string path = module.path();
    const std::uint32_t base = module.base();
    module.unload();
    if (listed("fmgs.dll", base)) return failed("still listed after unloading");
    if (platform::fileExists(path.c_str())) return failed("file left after unloading");
    std::printf("ok\n");
    return 0;
}
