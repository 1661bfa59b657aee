// The one place where the toml++ parser is compiled (its headers are built with
// TOML_HEADER_ONLY=0, so every other file only declares it). Exceptions are off
// (TOML_EXCEPTIONS=0): a parse error comes back as a result, never thrown.
//
// toml++ 3.3.0 turns some of its parser's internal checks into compiler
// assumptions in release builds (__builtin_assume with clang), and a file can
// break one ("[/]": a table header that starts with no key character), which
// would be undefined behaviour. Its checks are made no-ops here instead: the
// parser goes on to report the error, as it does where it assumes nothing.
#undef NDEBUG
#define TOML_ASSERT(expr) static_cast<void>(0)
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
