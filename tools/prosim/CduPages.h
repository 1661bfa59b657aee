#pragma once
// The CDU service's screens: a few built-in pages written as the XML documents
// the service sends, and the annunciator elements.
#include <string>

namespace cdupages {

// Pages 1..kPageCount: 1 INIT/REF INDEX, 2 ACT RTE 1 page 1/2, 3 ACT RTE 1 page
// 2/2 with a scratchpad entry. Pages 2 and 3 share every line but the title, the
// lower half of line-select row 3 and the scratchpad.
inline constexpr int kPageCount = 3;

// The whole `screen` document of `page` (1..kPageCount), lines ended by CR LF.
std::string document(int page);
// "<NAME state="true"/>" or "false", ended by CR LF; NAME is exec, message or fail.
std::string annunciator(const char* name, bool on);

// TEXT with the escapes \r, \n, \t and \\ turned into their characters.
std::string unescape(const std::string& text);

}  // namespace cdupages
