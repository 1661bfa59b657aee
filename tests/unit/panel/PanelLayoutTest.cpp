// The control panel's own form table fitted to fonts wider and taller than the
// one it was designed with: every text fits its control and nothing overlaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "panel/TForm1.h"
#include "platform/FormLayout.h"

namespace {

using platform::forms::ArrangedForm;
using platform::forms::ControlKind;
using platform::forms::Extent;
using platform::forms::Rect;

// A font as the layout sees it: so many pixels a character, so tall a line.
struct Font {
    const char* what;
    int charWidth;
    int lineHeight;
};

// Each character counts as equally wide, so "Save" takes 4 * 5 = 20 pixels in the first font and 4
// * 9 = 36 in the third.
int textWidth(const Font& font, const char* text) { return font.charWidth * static_cast<int>(std::strlen(text)); }

// What each control needs, the way the Windows backend measures it.
Extent need(const Font& font, int i) {
    // The index is the place in kComponents. The test reads arranged.controls by the same index,
    // so both must keep the table's order.
    const auto& c = TForm1::kComponents[i];
    switch (c.kind) {
    case ControlKind::Label:
        return {textWidth(font, c.caption), font.lineHeight};
    case ControlKind::Button:
        // The added pixels leave room for the button's border: "Config" in the first font needs 6
        // * 5 + 16 = 46 by 13 + 8 = 21.
        return {textWidth(font, c.caption) + 16, font.lineHeight + 8};
    case ControlKind::GroupBox:
        // Height 0 makes no demand of its own, since a group box's height comes from the controls
        // it holds.
        return {textWidth(font, c.caption) + 20, 0};
    case ControlKind::ComboBox: {
        // Any profile may be chosen later, so the longest name in kProfiles sets the width, not
        // the caption the box starts with.
        int widest = 0;
        for (const char* profile : TForm1::kProfiles) widest = std::max(widest, textWidth(font, profile));
        return {widest + 24, font.lineHeight + 8};
    }
    // A list box falls through to the zero extent: its lines are not known here, so no text size
    // is demanded of it.
    case ControlKind::ListBox:
        break;
    }
    return {};
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: 0..10 and
// 10..20 may stand side by side.
bool overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
// Edges may coincide here, so a control flush with its frame still counts as inside.
bool inside(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}
std::string show(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(PanelLayout, TextsFitAndNothingOverlapsInWiderAndTallerFonts) {
    const Font fonts[] = {
        {"the designed font", 5, 13},
        {"a wider face", 7, 13},
        {"a larger size", 9, 17},
    };
    for (const Font& font : fonts) {
        SCOPED_TRACE(font.what);
        // The layout gets its measurements from the same need() that the checks below use, so a
        // failure points at the arranging and not at two different ideas of a text's size.
        ArrangedForm arranged = platform::forms::arrangeForm(TForm1::kForm, TForm1::kComponents,
                                                             TForm1::ComponentCount,
                                                             [&font](int i) { return need(font, i); });
        const Rect client{0, 0, arranged.clientWidth, arranged.clientHeight};
        for (int i = 0; i < TForm1::ComponentCount; ++i) {
            const auto& designed = TForm1::kComponents[i];
            const Rect& r = arranged.controls[static_cast<std::size_t>(i)];
            Extent want = need(font, i);
            EXPECT_GE(r.right - r.left, want.width) << "control " << i << " is narrower than its text";
            EXPECT_GE(r.bottom - r.top, want.height) << "control " << i << " is lower than its text";
            EXPECT_TRUE(inside(client, r)) << "control " << i << " at " << show(r) << " leaves the form";
            // Parent -1 means the control sits directly on the form. Child and group are compared
            // without an offset, so arranged rectangles must be in the form's coordinates even for
            // children.
            if (designed.parent >= 0) {
                EXPECT_TRUE(inside(arranged.controls[static_cast<std::size_t>(designed.parent)], r))
                    << "control " << i << " at " << show(r) << " leaves its group";
            }
            // Starting at i + 1 takes each pair once and never compares a control with itself.
            for (int j = i + 1; j < TForm1::ComponentCount; ++j) {
                const auto& other = TForm1::kComponents[j];
                const Rect& o = arranged.controls[static_cast<std::size_t>(j)];
                // A group box holds controls whole, clear of its caption; two
                // group boxes, or two other controls, never meet.
                const bool groupI = designed.kind == ControlKind::GroupBox, groupJ = other.kind == ControlKind::GroupBox;
                // True when exactly one of the two is a group box. This also covers Button2 and
                // Button3, which have no parent yet lie within a group's frame.
                if (groupI != groupJ) {
                    const Rect& group = groupI ? r : o;
                    const Rect& control = groupI ? o : r;
                    const char* caption = groupI ? designed.caption : other.caption;
                    // The caption is taken to start 8 pixels in from the frame and to be one line
                    // high. A control can be wholly inside the group and still cover it, hence the
                    // second check.
                    const Rect captionStrip{group.left + 8, group.top, group.left + 8 + textWidth(font, caption),
                                            group.top + font.lineHeight};
                    EXPECT_TRUE(inside(group, control) || !overlap(group, control))
                        << "controls " << i << " and " << j << ": " << show(control) << " crosses the frame "
                        << show(group);
                    EXPECT_FALSE(overlap(captionStrip, control))
                        << "controls " << i << " and " << j << ": " << show(control) << " covers the caption";
                    // A control inside its group overlaps it by design, so the plain overlap check
                    // below must not see this pair.
                    continue;
                }
                EXPECT_FALSE(overlap(r, o)) << "controls " << i << " at " << show(r) << " and " << j << " at "
                                            << show(o) << " overlap";
            }
        }
        // The room that a later aircraft title may take ends before the Edit button.
        const Rect& title = arranged.controls[TForm1::Label11];
        const Rect& edit = arranged.controls[TForm1::Button3];
        // The title's left edge plus its widest permitted width is the furthest a longer title can
        // reach; it may touch the button but not pass it.
        EXPECT_LE(title.left + arranged.widestWidth[TForm1::Label11], edit.left);
        // Strictly greater, because the design text "Not detected" is short and a real aircraft
        // title needs more room than the label was fitted to.
        EXPECT_GT(arranged.widestWidth[TForm1::Label11], title.right - title.left);
    }
}

}  // namespace
