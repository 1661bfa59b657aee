#pragma once
// The per-user folder that holds the endpoints of this user's windows.
#include <string>

namespace platform::posix {

// $KR_RUNTIME_DIR, else $XDG_RUNTIME_DIR/kestrova, else /tmp/kestrova-<uid>.
// Created with mode 0700 when missing; empty when it exists but belongs to
// another user or others may write into it (their endpoints must not be trusted).
std::string runtimeFolder();

}  // namespace platform::posix
