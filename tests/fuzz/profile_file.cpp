// A profile file as a user may have left it: any bytes, read as a profile. A
// file that reads is written out again, and what was written must read back
// and make the same number of rows: the writer and the reader agree on every
// file the reader takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "interface/aircraft/ProfileFile.h"
#include "interface/aircraft/ProfileRows.h"
#include "interface/aircraft/ProfileWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto file = ProfileFile::parse(text, "fuzz.toml", error);
    if (!file) return 0;
    std::string written;
    if (!ProfileWriter::write(file->data(), written, error)) return 0;
    const auto again = ProfileFile::parse(written, "again.toml", error);
    if (!again) std::abort();
    for (int generation : {9, 10}) {
        ProfileRows first, second;
        std::string e1, e2;
        const bool built = first.build(file->data(), generation, e1);
        if (built != second.build(again->data(), generation, e2)) std::abort();
        if (built && (first.inputs().size() != second.inputs().size() ||
                      first.outputs().size() != second.outputs().size()))
            std::abort();
    }
    return 0;
}
