/*
 * Holds the one shared state object and hands out references to it.
 */
#include "interface/core/CoreState.h"

namespace {
CoreState g_core;
}

CoreState& core() { return g_core; }
