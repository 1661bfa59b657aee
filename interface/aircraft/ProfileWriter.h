#pragma once
// Writes a profile's data as a profile file (the format ProfileFile reads), so
// that a built-in profile can be a user's starting point. The C++ data stays
// the one source of each built-in profile; its file is made from it.
#include <string>

#include "interface/aircraft/ProfileData.h"

class ProfileWriter {
public:
    // The file text of `data`; false with the reason in `error` when the data
    // holds something the format cannot say (an event or variable that has no
    // name, a kind without a word).
    static bool write(const ProfileData& data, std::string& text, std::string& error);

    // Writes every built-in profile that is data alone as NAME.toml into
    // `folder` (made when missing). False with the reason in `error` at the
    // first that fails.
    static bool writeBuiltIns(const std::string& folder, std::string& error);
};
