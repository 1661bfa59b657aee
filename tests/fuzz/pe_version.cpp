// A Windows executable or library as the version reader finds it on disk: the
// simulator's, an add-on's, or any file of that name. The reader must return
// without reading outside the bytes it is given, and report all 0 whenever it
// finds no version.
#include <cstdint>
#include <cstdlib>

#include "platform/PeVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::ProgramVersion version{1, 2, 3, 4};
    if (!platform::peFileVersion(data, size, version) &&
        (version.major | version.minor | version.build | version.revision) != 0)
        std::abort();
    return 0;
}
