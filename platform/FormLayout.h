#pragma once
// Fits a form's designed layout to the texts in the font at hand.
//
// The form table gives pixel places made for one font. Where a text needs more
// room in the font in use, the layout opens a strip at one coordinate, the way
// a form designer inserts a column or a row: everything beyond the strip moves
// by its size and whatever spans it grows. Aligned controls stay aligned, group
// boxes grow round their contents, the form grows with them, and controls that
// did not overlap in the design do not come to overlap.
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/Forms.h"

namespace platform::forms {

struct Extent {
    int width = 0, height = 0;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct ArrangedForm {
    int clientWidth = 0, clientHeight = 0;
    std::vector<Rect> controls;  // in the form's client area, in table order
    // The width a control may take for a later, longer text: up to the next
    // control on its row or its group's inner edge.
    std::vector<int> widestWidth;
};

// Space between a control's text and the next control on its row (no more than
// the design leaves there), and between a control and the right edge of its
// group box (or the form).
constexpr int kControlGap = 6;
constexpr int kEdgeMargin = 8;

// `need(i)` is the size that control i's content takes in the font in use:
// its text plus the control's own frame. A zero leaves that direction as
// designed; list boxes are left as designed.
ArrangedForm arrangeForm(const FormSpec& form, const ControlSpec* controls, std::size_t count,
                         const std::function<Extent(int)>& need);

}  // namespace platform::forms
