#pragma once
// The row sets that several profiles include by name.
#include <span>
#include <string_view>

#include "interface/aircraft/ProfileData.h"

std::span<const RowSet> sharedRowSets();
// The shared set called `name`; null when there is none.
const RowSet* findSharedRowSet(std::string_view name);
