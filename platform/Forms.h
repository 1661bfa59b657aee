#pragma once
// A small form toolkit, enough for the control panel: one fixed-size form with
// group boxes, labels, an editable combo box, a list box with its own font,
// buttons, popup menus with check marks and message boxes.
//
// Windows: a window class of its own holding the system's standard controls.
// POSIX: FLTK. Either way the form is also a window of platform/Window.h: other
// processes find it by class name and caption and send it messages, which reach
// the message handler (POSIX: MsgSysCommand with ScRestore / ScMinimize shows or
// minimises the form, MsgClose closes it). The program's logic is written
// against the abstract Form only, so tests drive it with a headless fake.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Window.h"

namespace platform::forms {

enum class ControlKind { GroupBox, Label, ComboBox, ListBox, Button };

enum Anchor : unsigned { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

// One control of the form's table. Controls are created in table order and
// named by their index in it (the ControlId).
struct ControlSpec {
    ControlKind kind = ControlKind::Label;
    int parent = -1;  // index of a group box earlier in the table; -1 = the form
    int left = 0, top = 0, width = 0, height = 0;  // pixels, relative to the parent
    const char* caption = "";  // labels, buttons, group boxes; the combo box's text
    bool enabled = true;
    unsigned anchors = AnchorLeft | AnchorTop;  // the form has a fixed size: kept for the record
    const char* fontName = nullptr;  // a font of its own (list box); null = the form's
    int fontPoints = 0;
    int itemHeight = 0;  // list box line height in pixels; 0 = from the font
};

struct FormSpec {
    const char* className = "";
    const char* caption = "";
    int clientWidth = 0, clientHeight = 0;
    const char* fontName = "";
    int fontPoints = 8;
    int iconId = 0;  // Windows resource icon
};

using ControlId = int;
// Messages from other processes (and the system) for the form; nullopt leaves
// a message to the form's ordinary handling.
using MessageHandler =
    std::function<std::optional<std::intptr_t>(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)>;

class Form {
public:
    virtual ~Form() = default;

    // Creates the window and its controls, not yet shown. False on failure.
    virtual bool create(const FormSpec& form, const ControlSpec* controls, std::size_t count) = 0;
    virtual WindowHandle window() const = 0;
    // Shows the form (restored when minimised) and repaints it.
    virtual void show() = 0;

    virtual void setCaption(ControlId id, const char* text) = 0;
    virtual std::string caption(ControlId id) const = 0;
    virtual void setEnabled(ControlId id, bool enabled) = 0;
    virtual bool enabled(ControlId id) const = 0;

    // Combo box and list box lines.
    virtual void addItem(ControlId id, const char* text) = 0;
    virtual void clearItems(ControlId id) = 0;
    virtual int itemCount(ControlId id) const = 0;
    virtual std::string item(ControlId id, int index) const = 0;
    // List box: the selected line, -1 for none. Combo box: the item whose text the
    // edit field shows exactly, -1 when the text is one the user typed that
    // matches no item.
    virtual int itemIndex(ControlId id) const = 0;
    // Selects a line or item; out of range (or -1) selects none and, for the
    // combo box, empties its text.
    virtual void setItemIndex(ControlId id, int index) = 0;
    // Buttons: a click. List box: the user selected a line.
    virtual void setOnClick(ControlId id, std::function<void()> handler) = 0;

    // A popup menu with checkable items; `onClick` gets the item's position.
    // Returns the menu's number.
    virtual int addPopupMenu(const char* const* captions, std::size_t count, std::function<void(int)> onClick) = 0;
    // A right click on the control shows the menu; -1 detaches it.
    virtual void attachPopupMenu(ControlId id, int menu) = 0;
    virtual int attachedPopupMenu(ControlId id) const = 0;
    virtual void setMenuChecked(int menu, int item, bool checked) = 0;
    virtual bool menuChecked(int menu, int item) const = 0;

    // A modal message with an OK button.
    virtual void messageBox(const char* text, const char* caption) = 0;
    virtual void setMessageHandler(MessageHandler handler) = 0;
};

// The backend's form.
std::unique_ptr<Form> createForm();
// Shows `main` and runs the message loop until it is closed; the exit code.
int runApplication(Form& main);

}  // namespace platform::forms
