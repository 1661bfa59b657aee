// The XML reader of the ProSim737 CDU stream and the handlers that compose the
// CDU screen from it.
//
// The input is read twice: as bytes that end where the input ends (no 0
// terminator: nothing beyond may be read), and as the CDU reader holds them, in
// its 4096-byte buffer behind a 0 byte, received in two pieces so that the
// parse resumes where a cut token left it. Every parse must end, and every
// composed line must stay inside its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "interface/aircraft/prosim/ProsimCduDocument.h"
#include "interface/aircraft/prosim/XmlReader.h"

namespace {

CduScreenLines g_lines;

void checkLines(ProsimCduDocument& document) {
    std::vector<double> parameters(kCduLineCount, 0.0);
    std::uint8_t annunciators[kCduAnnunciatorCount] = {};
    document.publish(g_lines, annunciators, parameters, 0);
    for (const auto& line : g_lines.line)
        if (std::memchr(line, 0, kCduLineBytes) == nullptr) std::abort();
    for (std::uint8_t a : annunciators)
        if (a > 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        // Exactly the input's bytes, in a heap block of their size.
        std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
        if (size) std::memcpy(bytes.get(), data, size);
        XmlReader reader(bytes.get(), size);
        ProsimCduDocument document;
        const char* cursor = bytes.get();
        for (int guard = 0; guard < 4; ++guard) {
            const std::uint8_t code = reader.parse(cursor, document);
            if (cursor < bytes.get() || cursor > bytes.get() + size) std::abort();
            if (code == xmlcode::kError || !(code & xmlcode::kDocument)) break;
        }
        checkLines(document);
    }
    {
        // As the CDU reader receives them: appended to a 4096-byte buffer, kept
        // 0-terminated, parsed after each piece from where the last parse stopped.
        constexpr std::size_t kBuffer = 4096;
        std::unique_ptr<char[]> buffer(new char[kBuffer]());
        ProsimCduDocument document;
        XmlReader reader;
        std::size_t written = 0;
        const char* cursor = buffer.get();
        const std::size_t half = size / 2;
        const std::size_t pieces[2] = {half, size - half};
        std::size_t from = 0;
        for (std::size_t piece : pieces) {
            const std::size_t n = piece < kBuffer - 1 - written ? piece : kBuffer - 1 - written;
            std::memcpy(buffer.get() + written, data + from, n);
            from += piece;
            written += n;
            buffer[written] = '\0';
            reader.setData(buffer.get(), written + 1);
            const std::uint8_t code = reader.parse(cursor, document);
            if (cursor < buffer.get() || cursor > buffer.get() + written + 1) std::abort();
            if (code == xmlcode::kError || !(code & xmlcode::kMore)) break;
        }
        checkLines(document);
    }
    return 0;
}
