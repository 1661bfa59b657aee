// The one place where the toml++ parser is compiled (its headers are built with
// TOML_HEADER_ONLY=0, so every other file only declares it). Exceptions are off
// (TOML_EXCEPTIONS=0): a parse error comes back as a result, never thrown.
#define TOML_IMPLEMENTATION
#include "interface/aircraft/TomlParser.h"
