#pragma once
// How long the main loop may leave a part alone when nothing has signalled it:
// the time until the part's next periodic duty. The loop sleeps until the
// nearest one, or until a signal or a window message comes first.
#include <cstdint>

namespace poll_interval {

// A source that cannot signal and is read every pass: the loop keeps its
// millisecond rhythm for it.
inline constexpr std::uint32_t kEveryPass = 1;
// Nothing periodic: only a signal gives the part work.
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

}  // namespace poll_interval
