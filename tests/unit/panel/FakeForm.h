#pragma once
// A headless form for the panel's logic: keeps every control's state in memory
// and lets a test act as the user. Like the real toolkits it is also a window
// of platform/Window.h (an endpoint), so KRInterface's code finds it and sends
// it messages.
#include <map>
#include <string>
#include <vector>

#include "platform/Forms.h"

class FakeForm : public platform::forms::Form {
public:
    ~FakeForm() override;

    bool create(const platform::forms::FormSpec& form, const platform::forms::ControlSpec* controls,
                std::size_t count) override;
    platform::WindowHandle window() const override { return endpoint_; }
    void show() override { ++shown; }

    void setCaption(platform::forms::ControlId id, const char* text) override;
    std::string caption(platform::forms::ControlId id) const override;
    void setEnabled(platform::forms::ControlId id, bool enabled) override;
    bool enabled(platform::forms::ControlId id) const override;
    void addItem(platform::forms::ControlId id, const char* text) override;
    void clearItems(platform::forms::ControlId id) override;
    int itemCount(platform::forms::ControlId id) const override;
    std::string item(platform::forms::ControlId id, int index) const override;
    int itemIndex(platform::forms::ControlId id) const override;
    void setItemIndex(platform::forms::ControlId id, int index) override;
    void setOnClick(platform::forms::ControlId id, std::function<void()> handler) override;
    int addPopupMenu(const char* const* captions, std::size_t count, std::function<void(int)> onClick) override;
    void attachPopupMenu(platform::forms::ControlId id, int menu) override;
    int attachedPopupMenu(platform::forms::ControlId id) const override;
    void setMenuChecked(int menu, int item, bool checked) override;
    bool menuChecked(int menu, int item) const override;
    void messageBox(const char* text, const char* caption) override {
        messages.emplace_back(text);
        captions.emplace_back(caption);
    }
    void setMessageHandler(platform::forms::MessageHandler handler) override { handler_ = std::move(handler); }

    // The user's actions. Each returns false when the control would not take it
    // (disabled, no such line, no popup menu attached).
    bool click(platform::forms::ControlId id);
    bool selectLine(platform::forms::ControlId list, int line);   // and the list's click
    bool typeText(platform::forms::ControlId combo, const char* text);
    bool chooseItem(platform::forms::ControlId combo, int index);
    bool popupChoose(platform::forms::ControlId id, int item);    // right click, then a menu item
    // Delivers a message as another process would, through the handler.
    std::optional<std::intptr_t> deliver(std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

    std::vector<std::string> lines(platform::forms::ControlId list) const;

    platform::forms::FormSpec layout{};
    std::vector<platform::forms::ControlSpec> specs;
    std::vector<std::string> messages, captions;
    int shown = 0;

private:
    struct Control {
        std::string caption;
        bool enabled = true;
        std::vector<std::string> items;
        int selected = -1;  // list boxes
        std::function<void()> onClick;
        int popup = -1;
    };
    struct Menu {
        std::vector<std::string> captions;
        std::vector<bool> checked;
        std::function<void(int)> onClick;
    };
    Control* control(platform::forms::ControlId id);
    const Control* control(platform::forms::ControlId id) const;

    std::vector<Control> controls_;
    std::vector<Menu> menus_;
    platform::forms::MessageHandler handler_;
    platform::WindowHandle endpoint_ = 0;
};
