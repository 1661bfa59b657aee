/*
 * Keeps a form's controls in memory, so that panel code can run against it and a test can play the
 * user. create copies the layout and makes one state record per control; a control id is the index
 * into both vectors. Panel code sets captions, items, menus and handlers, and the user actions
 * such as click, selectLine and popupChoose check that state before they change it or call a
 * handler. A real platform window is created alongside, and its messages go through deliver to the
 * installed handler.
 */
#include "panel/FakeForm.h"

using platform::forms::ControlKind;

FakeForm::~FakeForm() {
    if (endpoint_) platform::destroyWindow(endpoint_);
}

bool FakeForm::create(const platform::forms::FormSpec& form, const platform::forms::ControlSpec* controls,
                      std::size_t count) {
    layout = form;
    specs.assign(controls, controls + count);
    controls_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A parent must stand earlier in the list: control 2 may name 0, 1 or a negative value,
        // but not 2 or 3. On failure no window is created.
        if (controls[i].parent >= static_cast<int>(i)) return false;
        controls_[i].caption = controls[i].caption ? controls[i].caption : "";
        controls_[i].enabled = controls[i].enabled;
    }
    platform::WindowClassInfo cls;
    cls.className = form.className;
    // The callback captures this object, so the form must not move while the window exists; the
    // destructor destroys the window.
    endpoint_ = platform::createWindow(cls, form.caption,
                                       [this](platform::WindowHandle, std::uint32_t msg, std::uintptr_t w,
                                              std::intptr_t l) { return deliver(msg, w, l); });
    return endpoint_ != 0;
}

// Returns null for an id outside the list. The other methods rely on this check, so an unknown id
// changes nothing and reads as empty, false, 0 or -1.
FakeForm::Control* FakeForm::control(platform::forms::ControlId id) {
    return id >= 0 && id < static_cast<int>(controls_.size()) ? &controls_[static_cast<std::size_t>(id)] : nullptr;
}
const FakeForm::Control* FakeForm::control(platform::forms::ControlId id) const {
    return const_cast<FakeForm*>(this)->control(id);
}

void FakeForm::setCaption(platform::forms::ControlId id, const char* text) {
    if (Control* c = control(id)) c->caption = text;
}
std::string FakeForm::caption(platform::forms::ControlId id) const {
    const Control* c = control(id);
    return c ? c->caption : std::string();
}
void FakeForm::setEnabled(platform::forms::ControlId id, bool on) {
    if (Control* c = control(id)) c->enabled = on;
}
bool FakeForm::enabled(platform::forms::ControlId id) const {
    const Control* c = control(id);
    return c && c->enabled;
}
void FakeForm::addItem(platform::forms::ControlId id, const char* text) {
    if (Control* c = control(id)) c->items.emplace_back(text);
}
void FakeForm::clearItems(platform::forms::ControlId id) {
    if (Control* c = control(id)) {
        c->items.clear();
        // The old index would point into a list that is gone. A combo box keeps its caption here.
        c->selected = -1;
    }
}
int FakeForm::itemCount(platform::forms::ControlId id) const {
    const Control* c = control(id);
    return c ? static_cast<int>(c->items.size()) : 0;
}
std::string FakeForm::item(platform::forms::ControlId id, int index) const {
    const Control* c = control(id);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return {};
    return c->items[static_cast<std::size_t>(index)];
}

int FakeForm::itemIndex(platform::forms::ControlId id) const {
    const Control* c = control(id);
    if (!c) return -1;
    // A combo box has no stored index; it is found from the text. With items "A", "B", "B" the
    // caption "B" gives 1, the first match, and typed text that is not in the list gives -1.
    if (specs[static_cast<std::size_t>(id)].kind == ControlKind::ComboBox) {
        for (std::size_t i = 0; i < c->items.size(); ++i)
            if (c->items[i] == c->caption) return static_cast<int>(i);
        return -1;
    }
    return c->selected;
}

// An index out of range deselects: a combo box gets an empty text, other kinds get -1. The click
// handler is not called, unlike in selectLine.
void FakeForm::setItemIndex(platform::forms::ControlId id, int index) {
    Control* c = control(id);
    if (!c) return;
    const bool valid = index >= 0 && index < static_cast<int>(c->items.size());
    if (specs[static_cast<std::size_t>(id)].kind == ControlKind::ComboBox)
        c->caption = valid ? c->items[static_cast<std::size_t>(index)] : std::string();
    else
        c->selected = valid ? index : -1;
}

void FakeForm::setOnClick(platform::forms::ControlId id, std::function<void()> handler) {
    if (Control* c = control(id)) c->onClick = std::move(handler);
}

int FakeForm::addPopupMenu(const char* const* captions, std::size_t count, std::function<void(int)> onClick) {
    Menu m;
    m.captions.assign(captions, captions + count);
    m.checked.assign(count, false);
    m.onClick = std::move(onClick);
    menus_.push_back(std::move(m));
    // The returned number is the menu's position in menus_. Menus are only appended here, so
    // earlier numbers stay valid.
    return static_cast<int>(menus_.size()) - 1;
}

void FakeForm::attachPopupMenu(platform::forms::ControlId id, int menu) {
    // An unknown menu number detaches the current menu, so popupChoose can index menus_ with any
    // value that is not negative.
    if (Control* c = control(id)) c->popup = (menu >= 0 && menu < static_cast<int>(menus_.size())) ? menu : -1;
}
int FakeForm::attachedPopupMenu(platform::forms::ControlId id) const {
    const Control* c = control(id);
    return c ? c->popup : -1;
}
void FakeForm::setMenuChecked(int menu, int item, bool checked) {
    if (menu < 0 || menu >= static_cast<int>(menus_.size())) return;
    auto& flags = menus_[static_cast<std::size_t>(menu)].checked;
    if (item >= 0 && item < static_cast<int>(flags.size())) flags[static_cast<std::size_t>(item)] = checked;
}
bool FakeForm::menuChecked(int menu, int item) const {
    if (menu < 0 || menu >= static_cast<int>(menus_.size())) return false;
    const auto& flags = menus_[static_cast<std::size_t>(menu)].checked;
    return item >= 0 && item < static_cast<int>(flags.size()) && flags[static_cast<std::size_t>(item)];
}

// True means that the control could be clicked, even when no handler is set.
bool FakeForm::click(platform::forms::ControlId id) {
    Control* c = control(id);
    if (!c || !c->enabled) return false;
    if (c->onClick) c->onClick();
    return true;
}

bool FakeForm::selectLine(platform::forms::ControlId list, int line) {
    Control* c = control(list);
    if (!c || !c->enabled || line < 0 || line >= static_cast<int>(c->items.size())) return false;
    // Set before the handler runs, so that a handler asking itemIndex of a list sees the new line.
    c->selected = line;
    if (c->onClick) c->onClick();
    return true;
}

// The text need not match an item. No handler is called, so code under test sees the change only
// when it reads the caption or index.
bool FakeForm::typeText(platform::forms::ControlId combo, const char* text) {
    Control* c = control(combo);
    if (!c || !c->enabled) return false;
    c->caption = text;
    return true;
}

bool FakeForm::chooseItem(platform::forms::ControlId combo, int index) {
    Control* c = control(combo);
    if (!c || !c->enabled || index < 0 || index >= static_cast<int>(c->items.size())) return false;
    c->caption = c->items[static_cast<std::size_t>(index)];
    return true;
}

// The check mark stays as it is; a handler that wants it changed has to call setMenuChecked.
bool FakeForm::popupChoose(platform::forms::ControlId id, int item) {
    Control* c = control(id);
    if (!c || c->popup < 0) return false;
    Menu& m = menus_[static_cast<std::size_t>(c->popup)];
    if (item < 0 || item >= static_cast<int>(m.captions.size())) return false;
    if (m.onClick) m.onClick(item);
    return true;
}

// Without a handler the result is nullopt, which differs from a handled message whose result is 0.
std::optional<std::intptr_t> FakeForm::deliver(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    if (handler_) return handler_(msg, wParam, lParam);
    return std::nullopt;
}

std::vector<std::string> FakeForm::lines(platform::forms::ControlId list) const {
    const Control* c = control(list);
    return c ? c->items : std::vector<std::string>();
}
