#pragma once
// The run-time list of device elements bound to one output row.
//
// Output rows are constant data, but each row carries one of these lists: the
// map binding appends a node per device element that shows the row's token, and
// takes a device's nodes out again before the device goes. The list object in the
// row is only a handle (constant-initialisable, trivially destructible, so rows
// can stay `constexpr`); the nodes live in one store for the whole process, which
// frees them at exit. Main thread only, like everything that touches the maps.
#include <cstddef>
#include <cstdint>
#include <vector>

// Anything a binding can point at. The tokens library knows nothing of devices;
// the devices library derives its device from this and is the only one to create
// bindings, so a binding's target is always such a device.
class OutputTarget {
protected:
    OutputTarget() = default;
    ~OutputTarget() = default;
    OutputTarget(const OutputTarget&) = default;
    OutputTarget& operator=(const OutputTarget&) = default;
};

// One node: which element of which device shows the row.
struct OutputBinding {
    OutputTarget* target = nullptr;
    std::uint8_t type = 0;  // output element type (KRTokens.h)
    int index = 0;          // the element's index in the device's inventory of that type
};

class OutputBindingList {
public:
    constexpr OutputBindingList() = default;
    // A row is never copied: a copy would share, and then split, the row's list.
    OutputBindingList(const OutputBindingList&) = delete;
    OutputBindingList& operator=(const OutputBindingList&) = delete;

    // Adds a node at the end; the earlier nodes keep their order.
    void append(const OutputBinding& binding);
    // Removes every node of `target`; the other nodes keep their order. Returns
    // how many were removed.
    int removeTarget(const OutputTarget* target);
    // Removes every node of `target` from every list of the process (a device
    // about to be destroyed must not stay reachable from any table).
    static int forgetTarget(const OutputTarget* target);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // Nodes in list order; null when the list has never had a node.
    const OutputBinding* begin() const;
    const OutputBinding* end() const;

private:
    std::vector<OutputBinding>* nodes_ = nullptr;  // this row's nodes, in the process-wide store
};
