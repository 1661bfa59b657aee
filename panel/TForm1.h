#pragma once
// The control panel's form: shows what KRInterface publishes in the shared
// block "KRCPFILEMAP" and sends the user's profile and side choices back to the
// window of class "KRINTERFACE". Written against the form toolkit only, so the
// same logic runs on the Windows controls, on FLTK and on a test fake.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interface/panelblock/PanelBlock.h"
#include "interface/panelblock/ProfileListBlock.h"
#include "platform/Forms.h"
#include "platform/SharedMemory.h"

class TForm1 {
public:
    // The components, in creation order; their numbers are the form's control ids.
    enum Component : platform::forms::ControlId {
        GroupBox2,
        Label6,
        Label7,
        Label8,
        Label10,
        GroupBox3,
        Label9,
        Label11,
        Label12,
        ComboBox1,
        GroupBox4,
        ListBox1,
        Button1,
        Button2,
        Button3,
        Label13,  // the last notice about a profile file
        ComponentCount
    };
    // Items of the popup menu EFIS.
    enum EfisItem { Captain1, FirstOfficer1 };

    static const platform::forms::FormSpec kForm;
    static const platform::forms::ControlSpec kComponents[ComponentCount];
    static constexpr int kProfileCount = 14;
    static const char* const kProfiles[kProfileCount];

    explicit TForm1(platform::forms::Form& form) : form_(form) {}
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Builds the form with its components and handlers and refreshes once.
    bool create();

    // Reads the shared block and shows it; stops, leaving the display as it
    // was, when there is no block.
    void refresh();
    void Button3Click();  // Edit / Save
    void Button2Click();  // Cancel
    void ListBox1Click();
    void Captain1Click() { chooseSide(Captain1, 1); }
    void FirstOfficer1Click() { chooseSide(FirstOfficer1, 2); }
    // 0x8100 refreshes, 0x8102 shows the form; both answer 1.
    std::optional<std::intptr_t> onMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

    int efisMenu() const { return efis_; }
    // The block row shown on each list line.
    const std::vector<int>& lineRows() const { return lineRows_; }

    // One list line: "id=%2d   %-32s hw=%2x.%.2x sw=%2x.%.2x", the name followed
    // by " Captain" or " F/O" for sides 1 and 2.
    static std::string deviceLine(const PanelBlock::DeviceRow& row);

private:
    bool readBlock();
    // Lists the built-in profiles and, after them, the profiles read from
    // files as KRInterface publishes them; shows the notice about the files.
    void showProfileList();
    void chooseSide(int item, std::uint32_t side);
    // Attaches EFIS with the selected row's side checked when that row is a
    // display-control panel, detaches it otherwise.
    void updateSidePopup();

    platform::forms::Form& form_;
    platform::SharedMemory view_;
    platform::SharedMemory listView_;
    PanelBlock copy_;
    std::vector<std::string> fileProfiles_;  // the names listed after the built-in ones
    int savedProfile_ = 0;
    std::vector<int> lineRows_;
    int efis_ = -1;
};
