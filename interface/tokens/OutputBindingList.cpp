#include "interface/tokens/OutputBindingList.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace {
using Nodes = std::vector<OutputBinding>;

bool g_storeGone = false;  // plain flag: still readable while statics are destroyed

// Every node vector ever handed to a row. A deque keeps their addresses stable
// while it grows; a row gets one vector the first time it is bound and keeps it,
// so the store grows at most to the number of rows in the program's tables.
struct NodeStore {
    std::deque<Nodes> lists;
    ~NodeStore() { g_storeGone = true; }
};

NodeStore& store() {
    static NodeStore s;
    return s;
}
}  // namespace

void OutputBindingList::append(const OutputBinding& binding) {
    if (!nodes_) nodes_ = &store().lists.emplace_back();
    nodes_->push_back(binding);
}

int OutputBindingList::removeTarget(const OutputTarget* target) {
    if (!nodes_) return 0;
    return static_cast<int>(
        std::erase_if(*nodes_, [target](const OutputBinding& b) { return b.target == target; }));
}

int OutputBindingList::forgetTarget(const OutputTarget* target) {
    // A device destroyed during static destruction, after the store itself, has
    // nothing left to forget.
    if (g_storeGone) return 0;
    int removed = 0;
    for (Nodes& nodes : store().lists)
        removed += static_cast<int>(
            std::erase_if(nodes, [target](const OutputBinding& b) { return b.target == target; }));
    return removed;
}

std::size_t OutputBindingList::size() const { return nodes_ ? nodes_->size() : 0; }

const OutputBinding* OutputBindingList::begin() const { return nodes_ ? nodes_->data() : nullptr; }

const OutputBinding* OutputBindingList::end() const {
    return nodes_ ? nodes_->data() + nodes_->size() : nullptr;
}
