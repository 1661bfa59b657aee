// The walk over the ProSim737 system service's text ("name=value" lines ending
// in CR LF). Every name handed on is a piece of the text itself, before the
// line's first '=', never a "G_" line's and never running over a line's end.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "interface/aircraft/prosim/ProsimSystemLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the input's bytes, in a heap block of their size: nothing beyond may be read.
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(data[i]);
    const std::string_view text(bytes.get(), size);
    walkSystemText(text, [&](std::string_view name, float) {
        if (name.data() < text.data() || name.data() + name.size() > text.data() + text.size()) std::abort();
        if (name.find('=') != std::string_view::npos || name.find("\r\n") != std::string_view::npos) std::abort();
        if (name.rfind("G_", 0) == 0) std::abort();
        // The name starts a line: at the text's start or after a CR LF.
        const std::size_t at = static_cast<std::size_t>(name.data() - text.data());
        if (at != 0 && (at < 2 || text.substr(at - 2, 2) != "\r\n")) std::abort();
    });
    return 0;
}
