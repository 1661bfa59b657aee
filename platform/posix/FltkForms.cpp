// The form toolkit on FLTK: see platform/Forms.h.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <cstring>
#include <vector>

#include "platform/Forms.h"

namespace platform::forms {

namespace {

// Windows measures fonts in points at 96 pixels per inch, FLTK in pixels. The
// sans and mono faces here run wider than Tahoma and Courier New, so a point
// takes 1.25 pixels (8 points: 10) to keep the texts within the designed places.
int pixelSize(int points) { return points > 0 ? points * 5 / 4 : FL_NORMAL_SIZE; }

// Menu texts are parsed by FLTK ('/' opens a submenu, '&' marks a shortcut).
std::string menuText(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == '_') out += '\\';
        if (*p == '&') out += '&';
        out += *p;
    }
    return out;
}

// A group box in the Windows manner: an engraved frame with the caption on its
// top line.
class GroupBoxWidget : public Fl_Group {
public:
    GroupBoxWidget(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
        box(FL_NO_BOX);
        align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);  // the caption is drawn here, not by the parent
    }
    void draw() override {
        fl_draw_box(FL_FLAT_BOX, x(), y(), w(), h(), color());
        fl_font(labelfont(), labelsize());
        int lineY = y() + fl_height() / 2;
        fl_draw_box(FL_ENGRAVED_FRAME, x(), lineY, w(), h() - (lineY - y()), color());
        if (label() && *label()) {
            int textWidth = static_cast<int>(fl_width(label()));
            fl_color(color());
            fl_rectf(x() + 7, y(), textWidth + 2, fl_height());
            fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
            fl_draw(label(), x() + 8, y() + fl_height() - fl_descent());
        }
        draw_children();
    }
};

class Application;

// The list box: a right click selects the line under the mouse, reports the
// selection, then shows the attached popup menu.
class ListWidget : public Fl_Hold_Browser {
public:
    ListWidget(int x, int y, int w, int h) : Fl_Hold_Browser(x, y, w, h) {}
    std::function<void()> onRightClick;
    int handle(int event) override {
        if (event == FL_PUSH && Fl::event_button() == FL_RIGHT_MOUSE) {
            if (void* line = find_item(Fl::event_y())) {
                select(lineno(line));
                do_callback();
            }
            if (onRightClick) onRightClick();
            return 1;
        }
        return Fl_Hold_Browser::handle(event);
    }
};

class FltkForm : public Form {
public:
    ~FltkForm() override {
        if (endpoint_) destroyWindow(endpoint_);
        delete window_;
    }

    bool create(const FormSpec& layout, const ControlSpec* controls, std::size_t count) override {
        FL_NORMAL_SIZE = pixelSize(layout.fontPoints);
        Fl_Group::current(nullptr);
        window_ = new Fl_Double_Window(layout.clientWidth, layout.clientHeight);
        window_->copy_label(layout.caption);
        window_->xclass(layout.className);
        window_->size_range(layout.clientWidth, layout.clientHeight, layout.clientWidth, layout.clientHeight);
        window_->end();
        controls_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (!makeControl(static_cast<int>(i), controls[i])) return false;
        }
        WindowClassInfo cls;
        cls.className = layout.className;
        endpoint_ = createWindow(cls, layout.caption, [this](WindowHandle, std::uint32_t msg, std::uintptr_t w,
                                                          std::intptr_t l) { return onMessage(msg, w, l); });
        return endpoint_ != 0;
    }

    WindowHandle window() const override { return endpoint_; }

    void show() override {
        window_->show();  // maps, de-iconifies and raises
        window_->redraw();
    }

    void setCaption(ControlId id, const char* text) override {
        Control* c = control(id);
        if (!c) return;
        if (c->combo) {
            c->combo->value(text);
        } else {
            c->widget->copy_label(text);
            redrawAround(c->widget);
        }
    }

    std::string caption(ControlId id) const override {
        const Control* c = control(id);
        if (!c) return {};
        if (c->combo) return c->combo->value() ? c->combo->value() : "";
        return c->widget->label() ? c->widget->label() : "";
    }

    void setEnabled(ControlId id, bool on) override {
        if (Control* c = control(id)) {
            if (on)
                c->widget->activate();
            else
                c->widget->deactivate();
        }
    }

    bool enabled(ControlId id) const override {
        const Control* c = control(id);
        return c && c->widget->active();
    }

    void addItem(ControlId id, const char* text) override {
        Control* c = control(id);
        if (!c) return;
        c->items.emplace_back(text);
        if (c->combo) c->combo->add(menuText(text).c_str());
        if (c->list) c->list->add(text);
    }

    void clearItems(ControlId id) override {
        Control* c = control(id);
        if (!c) return;
        c->items.clear();
        if (c->combo) c->combo->clear();
        if (c->list) c->list->clear();
    }

    int itemCount(ControlId id) const override {
        const Control* c = control(id);
        return c ? static_cast<int>(c->items.size()) : 0;
    }

    std::string item(ControlId id, int index) const override {
        const Control* c = control(id);
        if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return {};
        return c->items[static_cast<std::size_t>(index)];
    }

    int itemIndex(ControlId id) const override {
        const Control* c = control(id);
        if (!c) return -1;
        if (c->list) return c->list->value() - 1;
        if (c->combo) {
            const char* text = c->combo->value() ? c->combo->value() : "";
            for (std::size_t i = 0; i < c->items.size(); ++i)
                if (c->items[i] == text) return static_cast<int>(i);
        }
        return -1;
    }

    void setItemIndex(ControlId id, int index) override {
        Control* c = control(id);
        if (!c) return;
        const bool valid = index >= 0 && index < static_cast<int>(c->items.size());
        if (c->list) {
            if (valid)
                c->list->select(index + 1);
            else
                c->list->deselect();
        }
        if (c->combo) c->combo->value(valid ? c->items[static_cast<std::size_t>(index)].c_str() : "");
    }

    void setOnClick(ControlId id, std::function<void()> handler) override {
        if (Control* c = control(id)) c->onClick = std::move(handler);
    }

    int addPopupMenu(const char* const* captions, std::size_t count, std::function<void(int)> onClick) override {
        Menu menu;
        for (std::size_t i = 0; i < count; ++i) menu.captions.emplace_back(captions[i]);
        menu.checked.assign(count, false);
        menu.onClick = std::move(onClick);
        menus_.push_back(std::move(menu));
        return static_cast<int>(menus_.size()) - 1;
    }

    void attachPopupMenu(ControlId id, int menu) override {
        if (Control* c = control(id)) c->popup = (menu >= 0 && menu < static_cast<int>(menus_.size())) ? menu : -1;
    }

    int attachedPopupMenu(ControlId id) const override {
        const Control* c = control(id);
        return c ? c->popup : -1;
    }

    void setMenuChecked(int menu, int item, bool checked) override {
        if (menu < 0 || menu >= static_cast<int>(menus_.size())) return;
        auto& flags = menus_[static_cast<std::size_t>(menu)].checked;
        if (item >= 0 && item < static_cast<int>(flags.size())) flags[static_cast<std::size_t>(item)] = checked;
    }

    bool menuChecked(int menu, int item) const override {
        if (menu < 0 || menu >= static_cast<int>(menus_.size())) return false;
        const auto& flags = menus_[static_cast<std::size_t>(menu)].checked;
        return item >= 0 && item < static_cast<int>(flags.size()) && flags[static_cast<std::size_t>(item)];
    }

    void messageBox(const char* text, const char* caption) override {
        fl_message_title(caption);
        fl_message("%s", text);
    }

    void setMessageHandler(MessageHandler handler) override { handler_ = std::move(handler); }

    int run() {
        window_->show();
        Fl::add_timeout(0.01, pumpEndpoint, this);
        int code = Fl::run();
        Fl::remove_timeout(pumpEndpoint, this);
        return code;
    }

private:
    struct Control {
        Fl_Widget* widget = nullptr;
        Fl_Input_Choice* combo = nullptr;
        ListWidget* list = nullptr;
        std::vector<std::string> items;
        std::function<void()> onClick;
        int popup = -1;
    };
    struct Menu {
        std::vector<std::string> captions;
        std::vector<bool> checked;
        std::function<void(int)> onClick;
    };

    Control* control(ControlId id) {
        return id >= 0 && id < static_cast<int>(controls_.size()) && controls_[static_cast<std::size_t>(id)].widget
                   ? &controls_[static_cast<std::size_t>(id)]
                   : nullptr;
    }
    const Control* control(ControlId id) const { return const_cast<FltkForm*>(this)->control(id); }

    static void redrawAround(Fl_Widget* w) {
        if (w->parent())
            w->parent()->redraw();
        else
            w->redraw();
    }

    static void clicked(Fl_Widget*, void* data) {
        auto* c = static_cast<Control*>(data);
        if (c->onClick) c->onClick();
    }

    bool makeControl(int index, const ControlSpec& layout) {
        Fl_Group* parent = window_;
        int x = layout.left, y = layout.top;
        if (layout.parent >= 0) {
            if (layout.parent >= index || !controls_[static_cast<std::size_t>(layout.parent)].widget) return false;
            Fl_Widget* p = controls_[static_cast<std::size_t>(layout.parent)].widget;
            parent = p->as_group();
            if (!parent) return false;
            x += p->x();
            y += p->y();
        }
        Control& c = controls_[static_cast<std::size_t>(index)];
        Fl_Group::current(nullptr);
        switch (layout.kind) {
        case ControlKind::GroupBox:
            c.widget = new GroupBoxWidget(x, y, layout.width, layout.height);
            static_cast<Fl_Group*>(c.widget)->end();
            break;
        case ControlKind::Label: {
            // Labels size themselves to their text in the Windows toolkit: give
            // them the room up to the parent's edge and clip there.
            int right = parent->x() + parent->w() - 8;
            auto* box = new Fl_Box(x, y, std::max(layout.width, right - x), layout.height);
            box->box(FL_NO_BOX);
            box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
            c.widget = box;
            break;
        }
        case ControlKind::ComboBox:
            c.combo = new Fl_Input_Choice(x, y, layout.width, layout.height);
            c.combo->input()->textsize(FL_NORMAL_SIZE);
            c.combo->menubutton()->textsize(FL_NORMAL_SIZE);
            c.widget = c.combo;
            break;
        case ControlKind::ListBox: {
            c.list = new ListWidget(x, y, layout.width, layout.height);
            c.list->format_char(0);  // lines are shown as they are
            if (layout.fontName && std::strstr(layout.fontName, "Courier")) c.list->textfont(FL_COURIER);
            if (layout.fontPoints > 0) c.list->textsize(pixelSize(layout.fontPoints));
            c.list->when(FL_WHEN_RELEASE_ALWAYS);
            c.list->callback(clicked, &c);
            c.list->onRightClick = [this, index] { showPopup(index); };
            c.widget = c.list;
            break;
        }
        case ControlKind::Button:
            c.widget = new Fl_Button(x, y, layout.width, layout.height);
            c.widget->callback(clicked, &c);
            break;
        }
        if (layout.kind != ControlKind::ComboBox) c.widget->copy_label(layout.caption ? layout.caption : "");
        else c.combo->value(layout.caption ? layout.caption : "");
        c.widget->labelsize(FL_NORMAL_SIZE);
        if (!layout.enabled) c.widget->deactivate();
        parent->add(c.widget);
        return true;
    }

    void showPopup(int index) {
        Control* c = control(index);
        if (!c || c->popup < 0) return;
        Menu& menu = menus_[static_cast<std::size_t>(c->popup)];
        std::vector<Fl_Menu_Item> items(menu.captions.size() + 1);
        for (std::size_t i = 0; i < menu.captions.size(); ++i) {
            std::memset(&items[i], 0, sizeof items[i]);
            items[i].text = menu.captions[i].c_str();
            items[i].flags = FL_MENU_TOGGLE | (menu.checked[i] ? FL_MENU_VALUE : 0);
            items[i].labelsize_ = static_cast<Fl_Fontsize>(FL_NORMAL_SIZE);
        }
        std::memset(&items.back(), 0, sizeof items.back());
        const Fl_Menu_Item* picked = items.front().popup(Fl::event_x(), Fl::event_y());
        if (picked && menu.onClick) menu.onClick(static_cast<int>(picked - items.data()));
    }

    std::optional<std::intptr_t> onMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        if (handler_) {
            if (auto answer = handler_(msg, wParam, lParam)) return answer;
        }
        if (msg == MsgSysCommand && (wParam & 0xFFF0) == ScRestore) {
            show();
            return 0;
        }
        if (msg == MsgSysCommand && (wParam & 0xFFF0) == ScMinimize) {
            window_->iconize();
            return 0;
        }
        if (msg == MsgClose) {
            window_->hide();  // the last window: the loop ends
            return 0;
        }
        return std::nullopt;
    }

    // Serves the endpoint's waiting messages between FLTK's events.
    static void pumpEndpoint(void* data) {
        for (int i = 0; i < 32; ++i)
            if (pumpOneMessage() != PumpResult::Dispatched) break;
        Fl::repeat_timeout(0.01, pumpEndpoint, data);
    }

    Fl_Double_Window* window_ = nullptr;
    WindowHandle endpoint_ = 0;
    std::vector<Control> controls_;
    std::vector<Menu> menus_;
    MessageHandler handler_;
};

}  // namespace

std::unique_ptr<Form> createForm() { return std::make_unique<FltkForm>(); }

int runApplication(Form& main) { return static_cast<FltkForm&>(main).run(); }

}  // namespace platform::forms
