#include "platform/FormLayout.h"

#include <algorithm>
#include <map>

namespace platform::forms {

namespace {

// The strips opened on one axis. A designed coordinate moves by every strip
// opened at or before it.
class Strips {
public:
    int place(int designed) const {
        int placed = designed;
        for (const auto& [at, size] : strips_) {
            if (at > designed) break;
            placed += size;
        }
        return placed;
    }
    void open(int at, int size) { strips_[at] += size; }

private:
    std::map<int, int> strips_;
};

// Control `control`'s content, `size` long from the designed coordinate `from`,
// has to end `gap` before the designed coordinate `limit`.
struct Limit {
    int control;
    int from;
    int size;
    int limit;
    int gap;
};

bool contains(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}

bool sameRow(const Rect& a, const Rect& b) { return a.top < b.bottom && b.top < a.bottom; }

}  // namespace

ArrangedForm arrangeForm(const FormSpec& form, const ControlSpec* controls, std::size_t count,
                         const std::function<Extent(int)>& need) {
    const int n = static_cast<int>(count);
    std::vector<Rect> designed(count);
    std::vector<Extent> needs(count);
    for (int i = 0; i < n; ++i) {
        const ControlSpec& c = controls[i];
        Rect r{c.left, c.top, c.left + c.width, c.top + c.height};
        if (c.parent >= 0 && c.parent < i) {
            const Rect& p = designed[static_cast<std::size_t>(c.parent)];
            r = {r.left + p.left, r.top + p.top, r.right + p.left, r.bottom + p.top};
        }
        designed[static_cast<std::size_t>(i)] = r;
        if (c.kind != ControlKind::ListBox) needs[static_cast<std::size_t>(i)] = need(i);
    }
    auto isGroup = [&](int i) { return controls[i].kind == ControlKind::GroupBox; };

    // The right edge that a control's text stops before: the inner edge of the
    // smallest group box holding it in the design (whatever its parent in the
    // table), else of the form.
    auto innerRight = [&](int i) {
        const Rect& r = designed[static_cast<std::size_t>(i)];
        int holder = -1;
        for (int j = 0; j < n; ++j) {
            const Rect& g = designed[static_cast<std::size_t>(j)];
            if (j == i || !isGroup(j) || !contains(g, r)) continue;
            if (holder < 0 || contains(designed[static_cast<std::size_t>(holder)], g)) holder = j;
        }
        return (holder >= 0 ? designed[static_cast<std::size_t>(holder)].right : form.clientWidth) - kEdgeMargin;
    };

    std::vector<Limit> across, down;
    for (int i = 0; i < n; ++i) {
        const Rect& r = designed[static_cast<std::size_t>(i)];
        const Extent& want = needs[static_cast<std::size_t>(i)];
        // Every control but a list box gets its limits, even while it needs
        // nothing: they also bound the room for its later texts.
        if (controls[i].kind != ControlKind::ListBox) {
            if (isGroup(i)) {
                // A caption wider than its frame widens the frame itself.
                across.push_back({i, r.left, want.width, r.right, 0});
            } else {
                // Where the design comes closer than the margin or the gap, a
                // text that fits the designed width may come as close.
                across.push_back({i, r.left, want.width, std::max(innerRight(i), r.right), 0});
                for (int j = 0; j < n; ++j) {
                    const Rect& other = designed[static_cast<std::size_t>(j)];
                    if (j != i && !isGroup(j) && sameRow(r, other) && other.left >= r.right && other.left > r.left)
                        across.push_back(
                            {i, r.left, want.width, other.left, std::min(kControlGap, other.left - r.right)});
                }
            }
        }
        if (want.height > 0 && !isGroup(i) && r.bottom > r.top) down.push_back({i, r.top, want.height, r.bottom, 0});
    }

    // A strip opened at a limit gives room to every limit past it and takes
    // none from any other, so one pass in any order settles them all.
    Strips x, y;
    auto settle = [](Strips& axis, const std::vector<Limit>& limits) {
        for (const Limit& l : limits) {
            int shortBy = axis.place(l.from) + l.size + l.gap - axis.place(l.limit);
            if (shortBy > 0) axis.open(l.limit, shortBy);
        }
    };
    settle(x, across);
    settle(y, down);

    ArrangedForm arranged;
    arranged.clientWidth = x.place(form.clientWidth);
    arranged.clientHeight = y.place(form.clientHeight);
    arranged.controls.resize(count);
    arranged.widestWidth.resize(count);
    for (int i = 0; i < n; ++i) {
        const Rect& d = designed[static_cast<std::size_t>(i)];
        const Extent& want = needs[static_cast<std::size_t>(i)];
        Rect r{x.place(d.left), y.place(d.top), x.place(d.right), y.place(d.bottom)};
        r.right = std::max(r.right, r.left + want.width);
        r.bottom = std::max(r.bottom, r.top + want.height);
        arranged.controls[static_cast<std::size_t>(i)] = r;
    }
    for (int i = 0; i < n; ++i) {
        const Rect& r = arranged.controls[static_cast<std::size_t>(i)];
        int widest = -1;
        for (const Limit& l : across)
            if (l.control == i) {
                int room = x.place(l.limit) - l.gap - r.left;
                widest = widest < 0 ? room : std::min(widest, room);
            }
        arranged.widestWidth[static_cast<std::size_t>(i)] = std::max(widest, r.right - r.left);
    }
    return arranged;
}

}  // namespace platform::forms
