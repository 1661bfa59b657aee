// krmsg: sends one window message to a window of the program's family and prints
// the answer. Useful to stop KRInterface, or to play the control panel's part.
//
//   krmsg CLASS TITLE MESSAGE [WPARAM [LPARAM]]
//   krmsg --minimized CLASS TITLE      # prints 1 when the window is minimised, else 0
//
// CLASS or TITLE "-" matches any. Numbers take 0x for hexadecimal. Exit code 0
// when the window was found (the answer is printed), 2 when there is none.
//   krmsg KRINTERFACE - 0x111 105      # the exit command
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Window.h"

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--minimized") == 0) {
        const char* cls = std::strcmp(argv[2], "-") == 0 ? nullptr : argv[2];
        const char* title = std::strcmp(argv[3], "-") == 0 ? nullptr : argv[3];
        platform::WindowHandle window = platform::findWindow(cls, title);
        if (!window) {
            std::fprintf(stderr, "krmsg: no such window\n");
            return 2;
        }
        std::printf("%d\n", platform::isMinimized(window) ? 1 : 0);
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: krmsg CLASS TITLE MESSAGE [WPARAM [LPARAM]] | krmsg --minimized CLASS TITLE\n");
        return 1;
    }
    const char* cls = std::strcmp(argv[1], "-") == 0 ? nullptr : argv[1];
    const char* title = std::strcmp(argv[2], "-") == 0 ? nullptr : argv[2];
    auto msg = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 0));
    auto wParam = static_cast<std::uintptr_t>(argc > 4 ? std::strtoull(argv[4], nullptr, 0) : 0);
    auto lParam = static_cast<std::intptr_t>(argc > 5 ? std::strtoll(argv[5], nullptr, 0) : 0);
    platform::WindowHandle window = platform::findWindow(cls, title);
    if (!window) {
        std::fprintf(stderr, "krmsg: no such window\n");
        return 2;
    }
    std::printf("%lld\n", static_cast<long long>(platform::sendMessage(window, msg, wParam, lParam)));
    return 0;
}
