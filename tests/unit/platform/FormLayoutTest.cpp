// Fitting a designed form to the texts of the font in use: a small form of two
// labelled columns in a group, a second group with a label and a button over
// it, and a bottom group with a list and a button.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/FormLayout.h"

namespace {

using platform::forms::arrangeForm;
using platform::forms::ArrangedForm;
using platform::forms::ControlKind;
using platform::forms::ControlSpec;
using platform::forms::Extent;
using platform::forms::FormSpec;
using platform::forms::kControlGap;
using platform::forms::kEdgeMargin;
using platform::forms::Rect;

enum : int { Values, Name1, Value1, Name2, Value2, Aircraft, Title, Edit, Devices, List, Config, Count };

const FormSpec kForm{.className = "T", .caption = "T", .clientWidth = 300, .clientHeight = 130};

const ControlSpec kControls[Count] = {
    {.kind = ControlKind::GroupBox, .left = 8, .top = 8, .width = 140, .height = 60, .caption = "Values"},
    {.kind = ControlKind::Label, .parent = Values, .left = 8, .top = 20, .width = 50, .height = 13},
    {.kind = ControlKind::Label, .parent = Values, .left = 64, .top = 20, .width = 40, .height = 13},
    {.kind = ControlKind::Label, .parent = Values, .left = 8, .top = 40, .width = 30, .height = 13},
    {.kind = ControlKind::Label, .parent = Values, .left = 64, .top = 40, .width = 40, .height = 13},
    {.kind = ControlKind::GroupBox, .left = 152, .top = 8, .width = 140, .height = 60, .caption = "Aircraft"},
    {.kind = ControlKind::Label, .parent = Aircraft, .left = 8, .top = 20, .width = 40, .height = 13},
    // A button of the form that stands over the second group.
    {.kind = ControlKind::Button, .left = 242, .top = 24, .width = 40, .height = 20},
    {.kind = ControlKind::GroupBox, .left = 8, .top = 76, .width = 284, .height = 50, .caption = "Devices"},
    {.kind = ControlKind::ListBox, .parent = Devices, .left = 8, .top = 12, .width = 200, .height = 30},
    {.kind = ControlKind::Button, .parent = Devices, .left = 216, .top = 12, .width = 60, .height = 20},
};

// The controls' places in the form when every text fits the design.
const Rect kDesigned[Count] = {
    {8, 8, 148, 68},   {16, 28, 66, 41},  {72, 28, 112, 41},  {16, 48, 46, 61},   {72, 48, 112, 61},  {152, 8, 292, 68},
    {160, 28, 200, 41}, {242, 24, 282, 44}, {8, 76, 292, 126}, {16, 88, 216, 118}, {224, 88, 284, 108},
};

Rect moved(Rect r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
Rect widened(Rect r, int dx, int dy = 0) { return {r.left, r.top, r.right + dx, r.bottom + dy}; }

struct Case {
    const char* what;
    std::map<int, Extent> needs;  // controls not named need nothing
    int width, height;            // the form's client area as arranged
    std::map<int, Rect> changed;  // controls not named stay where designed
};

std::string show(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

ArrangedForm arrange(const std::map<int, Extent>& needs) {
    return arrangeForm(kForm, kControls, Count, [&needs](int i) {
        auto it = needs.find(i);
        return it == needs.end() ? Extent{} : it->second;
    });
}

TEST(FormLayout, OpensRoomWhereTheTextsNeedIt) {
    const int valuesGrow = 20;  // Name1 needs 70: ends at 86, the gap, then Value1's column at 92 instead of 72
    const std::vector<Case> cases = {
        {"texts that fit keep the design", {{Name1, {50, 13}}, {Value2, {30, 13}}, {Edit, {30, 16}}}, 300, 130, {}},
        {"a label fitting its free room takes it without moving anything", {{Value1, {60, 13}}}, 300, 130,
         {{Value1, widened(kDesigned[Value1], 20)}}},
        {"a wider name moves its whole value column; everything beyond it moves and what spans it grows",
         {{Name1, {70, 13}}},
         300 + valuesGrow,
         130,
         {{Name1, widened(kDesigned[Name1], 20)},
          {Value1, moved(kDesigned[Value1], valuesGrow, 0)},
          {Value2, moved(kDesigned[Value2], valuesGrow, 0)},
          {Values, widened(kDesigned[Values], valuesGrow)},
          {Aircraft, moved(kDesigned[Aircraft], valuesGrow, 0)},
          {Title, moved(kDesigned[Title], valuesGrow, 0)},
          {Edit, moved(kDesigned[Edit], valuesGrow, 0)},
          {Devices, widened(kDesigned[Devices], valuesGrow)},
          {List, widened(kDesigned[List], valuesGrow)},
          {Config, moved(kDesigned[Config], valuesGrow, 0)}}},
        {"a value wider than its group widens the group up to the margin",
         {{Value1, {70, 13}}},
         302,
         130,
         // 72 + 70 = 142 against the group's inner edge 148 - 8 = 140: two more.
         {{Value1, {72, 28, 142, 41}},
          {Values, widened(kDesigned[Values], 2)},
          {Aircraft, moved(kDesigned[Aircraft], 2, 0)},
          {Title, moved(kDesigned[Title], 2, 0)},
          {Edit, moved(kDesigned[Edit], 2, 0)},
          {Devices, widened(kDesigned[Devices], 2)},
          {List, widened(kDesigned[List], 2)},
          {Config, moved(kDesigned[Config], 2, 0)}}},
        {"a label under a button of the form stops before the button", {{Title, {90, 13}}}, 300 + 14, 130,
         // 160 + 90 + gap = 256 against the button at 242.
         {{Title, {160, 28, 250, 41}},
          {Edit, moved(kDesigned[Edit], 14, 0)},
          {Aircraft, widened(kDesigned[Aircraft], 14)},
          {Devices, widened(kDesigned[Devices], 14)},
          {Config, widened(kDesigned[Config], 14)}}},
        {"a taller text moves the rows below it down", {{Name1, {40, 16}}}, 300, 133,
         {{Name1, widened(kDesigned[Name1], 0, 3)},
          {Value1, widened(kDesigned[Value1], 0, 3)},
          {Name2, moved(kDesigned[Name2], 0, 3)},
          {Value2, moved(kDesigned[Value2], 0, 3)},
          {Values, widened(kDesigned[Values], 0, 3)},
          {Aircraft, widened(kDesigned[Aircraft], 0, 3)},
          {Title, widened(kDesigned[Title], 0, 3)},
          {Edit, widened(kDesigned[Edit], 0, 3)},
          {Devices, moved(kDesigned[Devices], 0, 3)},
          {List, moved(kDesigned[List], 0, 3)},
          {Config, moved(kDesigned[Config], 0, 3)}}},
        {"a group caption wider than its frame widens the frame", {{Aircraft, {150, 0}}}, 310, 130,
         {{Aircraft, widened(kDesigned[Aircraft], 10)}, {Devices, widened(kDesigned[Devices], 10)}}},
        {"a list box keeps its design whatever it holds", {{List, {900, 90}}}, 300, 130, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrangedForm arranged = arrange(c.needs);
        EXPECT_EQ(arranged.clientWidth, c.width);
        EXPECT_EQ(arranged.clientHeight, c.height);
        ASSERT_EQ(arranged.controls.size(), static_cast<std::size_t>(Count));
        for (int i = 0; i < Count; ++i) {
            auto it = c.changed.find(i);
            const Rect& want = it == c.changed.end() ? kDesigned[i] : it->second;
            EXPECT_EQ(show(arranged.controls[static_cast<std::size_t>(i)]), show(want)) << "control " << i;
        }
    }
}

TEST(FormLayout, ALaterTextMayGrowUpToTheNextControlOrTheGroupEdge) {
    ArrangedForm fitting = arrange({});
    // Name1 up to Value1's column, less the gap; Value1 up to its group's inner edge.
    EXPECT_EQ(fitting.widestWidth[Name1], 72 - kControlGap - 16);
    EXPECT_EQ(fitting.widestWidth[Value1], 148 - kEdgeMargin - 72);
    // The title up to the button of the form standing over its group.
    EXPECT_EQ(fitting.widestWidth[Title], 242 - kControlGap - 160);
    // After a strip opened on its left the room is the same; on its right it grows.
    ArrangedForm widerName = arrange({{Name1, {70, 13}}});
    EXPECT_EQ(widerName.widestWidth[Title], 242 - kControlGap - 160);
    EXPECT_EQ(widerName.widestWidth[Name1], 70);
    // A control without a limit keeps its own width.
    EXPECT_EQ(fitting.widestWidth[List], 200);
}

}  // namespace
