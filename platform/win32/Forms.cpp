// The form toolkit on the Windows standard controls: see platform/Forms.h.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FormLayout.h"
#include "platform/Forms.h"

namespace platform::forms {

namespace {

constexpr UINT kFirstMenuCommand = 0x7000;  // menu m item i: kFirstMenuCommand + m * 32 + i
constexpr int kMenuStride = 32;
constexpr UINT kFirstControlId = 100;

HFONT makeFont(const char* name, int points, bool fixedPitch) {
    HDC screen = GetDC(nullptr);
    int height = -MulDiv(points > 0 ? points : 8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       static_cast<DWORD>(fixedPitch ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS)),
                       name && *name ? name : "Tahoma");
}

std::string windowText(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
    GetWindowTextA(hwnd, text.data(), n + 1);
    text.resize(std::strlen(text.c_str()));
    return text;
}

class Win32Form : public Form {
public:
    ~Win32Form() override {
        if (hwnd_) DestroyWindow(hwnd_);
        for (Menu& m : menus_) DestroyMenu(m.handle);
        if (font_) DeleteObject(font_);
        for (HFONT f : ownFonts_) DeleteObject(f);
    }

    bool create(const FormSpec& layout, const ControlSpec* controls, std::size_t count) override {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        if (!GetClassInfoExA(instance, layout.className, &wc)) {
            wc = WNDCLASSEXA{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = procedure;
            wc.hInstance = instance;
            wc.hIcon = layout.iconId ? LoadIconA(instance, MAKEINTRESOURCEA(layout.iconId)) : nullptr;
            wc.hIconSm = wc.hIcon;
            wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            wc.lpszClassName = layout.className;
            if (!RegisterClassExA(&wc)) return false;
        }
        // A fixed single border with system menu and minimise button.
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        RECT r{0, 0, layout.clientWidth, layout.clientHeight};
        AdjustWindowRectEx(&r, style, FALSE, 0);
        hwnd_ = CreateWindowExA(0, layout.className, layout.caption, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, this);
        if (!hwnd_) return false;
        font_ = makeFont(layout.fontName, layout.fontPoints, false);
        form_ = layout;
        designed_.assign(controls, controls + count);
        controls_.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            if (!makeControl(static_cast<int>(i), controls[i])) return false;
        arrange();
        return true;
    }

    WindowHandle window() const override { return reinterpret_cast<WindowHandle>(hwnd_); }

    void show() override {
        ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
        InvalidateRect(hwnd_, nullptr, TRUE);
        UpdateWindow(hwnd_);
    }

    void setCaption(ControlId id, const char* text) override {
        if (Control* c = control(id)) {
            SetWindowTextA(c->hwnd, text);
            if (c->kind == ControlKind::Label) fitLabel(*c);
        }
    }

    std::string caption(ControlId id) const override {
        const Control* c = control(id);
        return c ? windowText(c->hwnd) : std::string();
    }

    void setEnabled(ControlId id, bool on) override {
        if (Control* c = control(id)) EnableWindow(c->hwnd, on);
    }

    bool enabled(ControlId id) const override {
        const Control* c = control(id);
        return c && IsWindowEnabled(c->hwnd);
    }

    void addItem(ControlId id, const char* text) override {
        Control* c = control(id);
        if (!c) return;
        c->items.emplace_back(text);
        if (c->kind == ControlKind::ComboBox) {
            SendMessageA(c->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            arrange();  // the combo box is as wide as its widest item
        }
        if (c->kind == ControlKind::ListBox) SendMessageA(c->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }

    void clearItems(ControlId id) override {
        Control* c = control(id);
        if (!c) return;
        c->items.clear();
        if (c->kind == ControlKind::ComboBox) SendMessageA(c->hwnd, CB_RESETCONTENT, 0, 0);
        if (c->kind == ControlKind::ListBox) SendMessageA(c->hwnd, LB_RESETCONTENT, 0, 0);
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
        if (c->kind == ControlKind::ListBox) return static_cast<int>(SendMessageA(c->hwnd, LB_GETCURSEL, 0, 0));
        if (c->kind != ControlKind::ComboBox) return -1;
        // The edit field decides: a typed text that names no item is no item.
        std::string text = windowText(c->hwnd);
        for (std::size_t i = 0; i < c->items.size(); ++i)
            if (c->items[i] == text) return static_cast<int>(i);
        return -1;
    }

    void setItemIndex(ControlId id, int index) override {
        Control* c = control(id);
        if (!c) return;
        const bool valid = index >= 0 && index < static_cast<int>(c->items.size());
        if (c->kind == ControlKind::ListBox) SendMessageA(c->hwnd, LB_SETCURSEL, valid ? index : -1, 0);
        if (c->kind == ControlKind::ComboBox) {
            SendMessageA(c->hwnd, CB_SETCURSEL, valid ? index : -1, 0);
            if (!valid) SetWindowTextA(c->hwnd, "");
        }
    }

    void setOnClick(ControlId id, std::function<void()> handler) override {
        if (Control* c = control(id)) c->onClick = std::move(handler);
    }

    int addPopupMenu(const char* const* captions, std::size_t count, std::function<void(int)> onClick) override {
        int number = static_cast<int>(menus_.size());
        Menu menu;
        menu.handle = CreatePopupMenu();
        for (std::size_t i = 0; i < count && i < static_cast<std::size_t>(kMenuStride); ++i)
            AppendMenuA(menu.handle, MF_STRING, kFirstMenuCommand + number * kMenuStride + i, captions[i]);
        menu.count = static_cast<int>(count);
        menu.onClick = std::move(onClick);
        menus_.push_back(std::move(menu));
        return number;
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
        CheckMenuItem(menus_[static_cast<std::size_t>(menu)].handle, static_cast<UINT>(item),
                      MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
    }

    bool menuChecked(int menu, int item) const override {
        if (menu < 0 || menu >= static_cast<int>(menus_.size())) return false;
        UINT state = GetMenuState(menus_[static_cast<std::size_t>(menu)].handle, static_cast<UINT>(item), MF_BYPOSITION);
        return state != static_cast<UINT>(-1) && (state & MF_CHECKED);
    }

    void messageBox(const char* text, const char* caption) override { MessageBoxA(hwnd_, text, caption, MB_OK); }

    void setMessageHandler(MessageHandler handler) override { handler_ = std::move(handler); }

private:
    struct Control {
        ControlKind kind = ControlKind::Label;
        HWND hwnd = nullptr;
        std::vector<std::string> items;
        std::function<void()> onClick;
        int popup = -1;
        HFONT font = nullptr;
        std::string designText;  // the text the layout is made for
        int width = 0;           // as arranged
        int widestWidth = 0;     // the most a later text may take
    };
    struct Menu {
        HMENU handle = nullptr;
        int count = 0;
        std::function<void(int)> onClick;
    };

    Control* control(ControlId id) {
        return id >= 0 && id < static_cast<int>(controls_.size()) && controls_[static_cast<std::size_t>(id)].hwnd
                   ? &controls_[static_cast<std::size_t>(id)]
                   : nullptr;
    }
    const Control* control(ControlId id) const { return const_cast<Win32Form*>(this)->control(id); }

    bool makeControl(int index, const ControlSpec& layout) {
        // Group boxes are frames drawn on the form: their contents are children
        // of the form too, placed by the group's position, so that their
        // notifications reach this window.
        int x = layout.left, y = layout.top;
        if (layout.parent >= 0) {
            if (layout.parent >= index) return false;
            const Control& p = controls_[static_cast<std::size_t>(layout.parent)];
            if (!p.hwnd) return false;
            RECT pr;
            GetWindowRect(p.hwnd, &pr);
            MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&pr), 2);
            x += pr.left;
            y += pr.top;
        }
        const char* cls = "STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD exStyle = 0;
        int height = layout.height;
        switch (layout.kind) {
        case ControlKind::GroupBox:
            cls = "BUTTON";
            style |= BS_GROUPBOX;
            break;
        case ControlKind::Label:
            // A text longer than the room up to the next control ends in "...".
            style |= SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS;
            break;
        case ControlKind::ComboBox:
            cls = "COMBOBOX";
            style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
            height = layout.height + 200;  // the height of the dropped-down list
            break;
        case ControlKind::ListBox:
            cls = "LISTBOX";
            style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case ControlKind::Button:
            cls = "BUTTON";
            style |= BS_PUSHBUTTON | WS_TABSTOP;
            break;
        }
        Control& c = controls_[static_cast<std::size_t>(index)];
        c.kind = layout.kind;
        c.designText = layout.caption ? layout.caption : "";
        c.hwnd = CreateWindowExA(exStyle, cls, layout.kind == ControlKind::ComboBox ? "" : layout.caption, style, x, y,
                                 layout.width, height, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index)),
                                 GetModuleHandleA(nullptr), nullptr);
        if (!c.hwnd) return false;
        HFONT font = font_;
        if (layout.fontName) {
            font = makeFont(layout.fontName, layout.fontPoints, true);
            ownFonts_.push_back(font);
        }
        c.font = font;
        SendMessageA(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (layout.kind == ControlKind::ListBox && layout.itemHeight > 0)
            SendMessageA(c.hwnd, LB_SETITEMHEIGHT, 0, layout.itemHeight);
        if (layout.kind == ControlKind::ComboBox) SetWindowTextA(c.hwnd, layout.caption);
        if (!layout.enabled) EnableWindow(c.hwnd, FALSE);
        return true;
    }

    // The size of a text in a control's font: its width and the font's line height.
    static SIZE textSize(const Control& c, const std::string& text) {
        HDC dc = GetDC(c.hwnd);
        HGDIOBJ old = SelectObject(dc, c.font);
        SIZE size{};
        if (!text.empty()) GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        size.cy = metrics.tmHeight;
        SelectObject(dc, old);
        ReleaseDC(c.hwnd, dc);
        return size;
    }

    // What a control's content takes in its font, frame included, as a form
    // designer sizes it: labels their text, buttons and group boxes their
    // caption with the frame's margins, the combo box its widest item beside
    // the drop-down button.
    Extent contentSize(const Control& c) const {
        switch (c.kind) {
        case ControlKind::Label: {
            SIZE s = textSize(c, c.designText);
            return {s.cx, s.cy};
        }
        case ControlKind::Button: {
            SIZE s = textSize(c, c.designText);
            return {s.cx + 4 * GetSystemMetrics(SM_CXEDGE) + 8, s.cy + 4 * GetSystemMetrics(SM_CYEDGE) + 4};
        }
        case ControlKind::GroupBox: {
            SIZE s = textSize(c, c.designText);
            return {s.cx + 2 * kEdgeMargin + 4, 0};
        }
        case ControlKind::ComboBox: {
            LONG widest = textSize(c, c.designText).cx;
            for (const std::string& item : c.items) widest = std::max(widest, textSize(c, item).cx);
            SIZE line = textSize(c, "");
            return {widest + GetSystemMetrics(SM_CXVSCROLL) + 4 * GetSystemMetrics(SM_CXEDGE) + 4,
                    line.cy + 4 * GetSystemMetrics(SM_CYEDGE)};
        }
        case ControlKind::ListBox:
            break;
        }
        return {};
    }

    // Places the controls for the texts in this font (platform/FormLayout.h)
    // and sizes the form round them.
    void arrange() {
        ArrangedForm arranged = arrangeForm(form_, designed_.data(), designed_.size(), [this](int i) {
            return contentSize(controls_[static_cast<std::size_t>(i)]);
        });
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            Control& c = controls_[i];
            const Rect& r = arranged.controls[i];
            int height = r.bottom - r.top;
            if (c.kind == ControlKind::ComboBox) height += 200;  // the dropped-down list
            c.width = r.right - r.left;
            c.widestWidth = arranged.widestWidth[i];
            SetWindowPos(c.hwnd, nullptr, r.left, r.top, c.width, height, SWP_NOZORDER | SWP_NOACTIVATE);
            if (c.kind == ControlKind::Label) fitLabel(c);
        }
        RECT frame{0, 0, arranged.clientWidth, arranged.clientHeight};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_EXSTYLE)));
        SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    // A label takes the width of its text, as the class library's auto-sized
    // labels do, but never past the next control on its row.
    void fitLabel(Control& c) {
        LONG text = textSize(c, windowText(c.hwnd)).cx;
        int width = std::max(c.width, static_cast<int>(std::min<LONG>(text, c.widestWidth)));
        RECT r;
        GetWindowRect(c.hwnd, &r);
        SetWindowPos(c.hwnd, nullptr, 0, 0, width, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam) {
        if (handler_) {
            if (auto answer = handler_(msg, wParam, static_cast<std::intptr_t>(lParam))) return *answer;
        }
        switch (msg) {
        case WM_COMMAND: {
            UINT id = LOWORD(wParam), code = HIWORD(wParam);
            if (lParam == 0 && id >= kFirstMenuCommand) {
                int menu = static_cast<int>((id - kFirstMenuCommand) / kMenuStride);
                int item = static_cast<int>((id - kFirstMenuCommand) % kMenuStride);
                if (menu < static_cast<int>(menus_.size()) && menus_[static_cast<std::size_t>(menu)].onClick)
                    menus_[static_cast<std::size_t>(menu)].onClick(item);
                return 0;
            }
            if (id >= kFirstControlId) {
                Control* c = control(static_cast<int>(id - kFirstControlId));
                if (c && c->onClick &&
                    ((c->kind == ControlKind::Button && code == BN_CLICKED) ||
                     (c->kind == ControlKind::ListBox && code == LBN_SELCHANGE)))
                    c->onClick();
                return 0;
            }
            break;
        }
        case WM_CONTEXTMENU: {
            HWND source = reinterpret_cast<HWND>(wParam);
            for (Control& c : controls_) {
                if (c.hwnd != source || c.popup < 0) continue;
                POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
                if (lParam == -1) {  // from the keyboard: at the control's corner
                    RECT r;
                    GetWindowRect(source, &r);
                    at = {r.left, r.top};
                }
                TrackPopupMenu(menus_[static_cast<std::size_t>(c.popup)].handle, TPM_LEFTALIGN | TPM_RIGHTBUTTON,
                               at.x, at.y, 0, hwnd_, nullptr);
                return 0;
            }
            break;
        }
        case WM_CTLCOLORSTATIC: {
            // Labels and group boxes on the form's face colour, not the window colour.
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(IsWindowEnabled(reinterpret_cast<HWND>(lParam)) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_CLOSE:
            DestroyWindow(hwnd_);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            hwnd_ = nullptr;
            break;
        }
        return DefWindowProcA(hwnd_, msg, wParam, lParam);
    }

    static LRESULT CALLBACK procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            static_cast<Win32Form*>(create->lpCreateParams)->hwnd_ = hwnd;
        }
        auto* self = reinterpret_cast<Win32Form*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (!self || self->hwnd_ != hwnd) return DefWindowProcA(hwnd, msg, wParam, lParam);
        return self->handle(msg, wParam, lParam);
    }

    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;
    FormSpec form_;
    std::vector<ControlSpec> designed_;
    std::vector<HFONT> ownFonts_;
    std::vector<Control> controls_;
    std::vector<Menu> menus_;
    MessageHandler handler_;
};

}  // namespace

std::unique_ptr<Form> createForm() { return std::make_unique<Win32Form>(); }

int runApplication(Form& main) {
    HWND hwnd = reinterpret_cast<HWND>(main.window());
    main.show();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (hwnd && IsWindow(hwnd) && IsDialogMessageA(hwnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace platform::forms
