// libFuzzer target for the version reader (platform/PeVersion.h), with clang:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//       tests/fuzz/PeVersionFuzz.cpp platform/PeVersion.cpp -o pe-version-fuzz
//   ./pe-version-fuzz -max_total_time=300 CORPUS_FOLDER
//
// A corpus of real libraries is a good start: build/linux/tests/unit/pe-fixtures.
// The reader must return without reading outside the bytes it is given, and
// report all 0 whenever it finds no version.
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
