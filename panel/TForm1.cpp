/*
 * Runs the control panel's window: it shows the simulators, the aircraft, its profile and the
 * connected devices, and lets the user pick a profile or a display panel's side. The data comes
 * from two named memory blocks; create fills the window once and each MsgPanelRefresh fills it
 * again through refresh. The click handlers work on what the last refresh left in copy_ and
 * lineRows_. Choices are not written to the blocks but sent as messages to the KRInterface window,
 * which is looked up for each one.
 */
#include "panel/TForm1.h"

#include <cstdio>

#include "interface/panelblock/PanelProtocol.h"
#include "platform/Window.h"

using platform::forms::AnchorBottom;
using platform::forms::AnchorLeft;
using platform::forms::AnchorRight;
using platform::forms::AnchorTop;
using platform::forms::ControlKind;
using platform::forms::ControlSpec;

const platform::forms::FormSpec TForm1::kForm = {
    .className = kPanelClass,
    .caption = kPanelTitle,
    .clientWidth = 616,
    .clientHeight = 329,
    .fontName = "Tahoma",
    .fontPoints = 8,
    .iconId = 1,
};

// An entry's position is the id the rest of the class uses for the control (ListBox1, Button3) and
// that `parent` refers to, so entries must keep the order of the component ids.
const ControlSpec TForm1::kComponents[ComponentCount] = {
    {.kind = ControlKind::GroupBox, .left = 8, .top = 8, .width = 225, .height = 105, .caption = "Flight Simulators "},
    {.kind = ControlKind::Label, .parent = GroupBox2, .left = 16, .top = 31, .width = 113, .height = 13,
     .caption = "Flight Simulator 2004  : "},
    {.kind = ControlKind::Label, .parent = GroupBox2, .left = 16, .top = 64, .width = 89, .height = 13,
     .caption = "Flight Simulator X :"},
    {.kind = ControlKind::Label, .parent = GroupBox2, .left = 135, .top = 31, .width = 63, .height = 13,
     .caption = "Not detected"},
    {.kind = ControlKind::Label, .parent = GroupBox2, .left = 135, .top = 64, .width = 63, .height = 13,
     .caption = "Not detected"},
    {.kind = ControlKind::GroupBox, .left = 239, .top = 8, .width = 372, .height = 105, .caption = "Airplane profile ",
     .anchors = AnchorLeft | AnchorTop | AnchorRight},
    {.kind = ControlKind::Label, .parent = GroupBox3, .left = 20, .top = 31, .width = 54, .height = 13,
     .caption = "Aeronave :"},
    {.kind = ControlKind::Label, .parent = GroupBox3, .left = 80, .top = 31, .width = 63, .height = 13,
     .caption = "Not detected"},
    {.kind = ControlKind::Label, .parent = GroupBox3, .left = 20, .top = 64, .width = 31, .height = 13,
     .caption = "Perfil :"},
    {.kind = ControlKind::ComboBox, .parent = GroupBox3, .left = 80, .top = 61, .width = 170, .height = 21,
     .caption = "Default", .enabled = false},
    {.kind = ControlKind::GroupBox, .left = 8, .top = 119, .width = 603, .height = 207, .caption = "Devices",
     .anchors = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom},
    {.kind = ControlKind::ListBox, .parent = GroupBox4, .left = 16, .top = 24, .width = 474, .height = 163,
     .caption = "", .anchors = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom, .fontName = "Courier New",
     .fontPoints = 8, .itemHeight = 14},
    {.kind = ControlKind::Button, .parent = GroupBox4, .left = 498, .top = 24, .width = 84, .height = 33,
     .caption = "Config", .enabled = false},
    {.kind = ControlKind::Button, .left = 527, .top = 66, .width = 73, .height = 27, .caption = "Cancel",
     .enabled = false, .anchors = AnchorLeft | AnchorTop | AnchorRight},
    {.kind = ControlKind::Button, .left = 527, .top = 34, .width = 73, .height = 26, .caption = "Edit",
     .enabled = false, .anchors = AnchorLeft | AnchorTop | AnchorRight},
    {.kind = ControlKind::Label, .parent = GroupBox3, .left = 20, .top = 88, .width = 340, .height = 13,
     .caption = ""},
};

// The position is the profile's number: refresh selects the item by profileId, and Button3Click
// sends the item index back. Names from the profile list follow these 14, so the first of them is
// number 14; inserting a name in the middle would renumber those after it.
const char* const TForm1::kProfiles[kProfileCount] = {
    "Default",           "PMDG 737",           "PMDG 737 NGX", "Feelthere PIC 737", "Feelthere PIC 737 FSX",
    "Project Magenta 737", "PROSIM 737",       "IFLY 737",     "Feelthere PIC EJET", "PMDG 777X",
    "Aerosoft 320X",     "Aerosystem 737",      "PMDG 737 (MSFS)",   "PMDG 777 (MSFS)",
};

namespace {

// The display-control panel's display name begins so ("DSP Control 737").
constexpr char kDisplayPanelPrefix[] = "DSP ";

// Looked up at each use rather than kept, so KRInterface may start or quit while the panel is
// open.
platform::WindowHandle findInterface() { return platform::findWindow(kInterfaceClass, kInterfaceTitle); }

}  // namespace

bool TForm1::create() {
    if (!form_.create(kForm, kComponents, ComponentCount)) return false;
    // Needed here although showProfileList also adds these names: with no file profiles, that
    // method finds its list unchanged and returns before filling the box.
    for (const char* profile : kProfiles) form_.addItem(ComboBox1, profile);
    form_.setCaption(ComboBox1, "Default");
    const char* const efisItems[] = {"Captain", "First Officer"};
    // The handler compares the item's index with Captain1 and FirstOfficer1, so efisItems must
    // keep their order.
    efis_ = form_.addPopupMenu(efisItems, 2, [this](int item) {
        if (item == Captain1) Captain1Click();
        if (item == FirstOfficer1) FirstOfficer1Click();
    });
    form_.setOnClick(ListBox1, [this] { ListBox1Click(); });
    form_.setOnClick(Button2, [this] { Button2Click(); });
    form_.setOnClick(Button3, [this] { Button3Click(); });
    form_.setMessageHandler(
        [this](std::uint32_t msg, std::uintptr_t w, std::intptr_t l) { return onMessage(msg, w, l); });
    // Fills the window without waiting for a message; if the block cannot be opened yet, the
    // captions of kComponents stay until a later refresh.
    refresh();
    return true;
}

std::optional<std::intptr_t> TForm1::onMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t) {
    if (msg == MsgPanelRefresh) {
        refresh();
        return 1;
    }
    if (msg == MsgPanelShow) {
        form_.show();
        return 1;
    }
    return std::nullopt;
}

// Opens the block once and keeps the view; a failed open is tried again at the next refresh. This
// is where copy_ gets its data, so the click handlers see nothing newer than the last refresh.
bool TForm1::readBlock() {
    if (!view_.isOpen() && !view_.open(kPanelMemoryName, PanelBlock::kSize)) return false;
    copy_.assign(view_.data(), view_.size());
    return true;
}

std::string TForm1::deviceLine(const PanelBlock::DeviceRow& row) {
    std::string name = row.name;
    if (row.side == PanelBlock::kCaptain) name += " Captain";
    if (row.side == PanelBlock::kFirstOfficer) name += " F/O";
    char line[256];
    // Versions print as hexadecimal, high byte before the point: 0x0102 shows as " 1.02". snprintf
    // cuts a line that would overrun the buffer.
    std::snprintf(line, sizeof line, "id=%2d   %-32s hw=%2x.%.2x sw=%2x.%.2x", row.slot, name.c_str(),
                  (row.hwVersion >> 8) & 0xFF, row.hwVersion & 0xFF, (row.swVersion >> 8) & 0xFF,
                  row.swVersion & 0xFF);
    return line;
}

void TForm1::refresh() {
    if (!readBlock()) return;
    const bool fs2004 = !copy_.simulatorPath(Simulator::FS2004).empty(),
               fsx = !copy_.simulatorPath(Simulator::FSX).empty();
    form_.setCaption(Label8, fs2004 ? "Installed" : "Not Detected");
    form_.setCaption(Label10, fsx ? "Installed" : "Not detected");
    // Comes after the installed captions so that "Active" replaces them.
    if (copy_.activeSimulator() == PanelBlock::kFs2004Active) form_.setCaption(Label8, "Active");
    if (copy_.activeSimulator() == PanelBlock::kFsxActive) form_.setCaption(Label10, "Active");
    // A 64-bit simulator, and X-Plane, takes the SimConnect row, under its own name.
    const char* sixtyFourBit = nullptr;  // the row's other name
    switch (copy_.activeSimulator()) {
    case PanelBlock::kPrepar3D64Active: sixtyFourBit = "Prepar3D v4+ :"; break;
    case PanelBlock::kMsfs2020Active: sixtyFourBit = "MSFS 2020 :"; break;
    case PanelBlock::kMsfs2024Active: sixtyFourBit = "MSFS 2024 :"; break;
    case PanelBlock::kXPlaneActive: sixtyFourBit = "X-Plane :"; break;
    default: break;
    }
    // Set on every refresh, so the row gets its own name back once none of the simulators above is
    // active.
    form_.setCaption(Label7, sixtyFourBit ? sixtyFourBit : "Flight Simulator X :");
    if (sixtyFourBit) form_.setCaption(Label10, "Active");

    std::string title = copy_.aircraftTitle();
    form_.setCaption(Label11, title.empty() ? "Not Detected" : title.c_str());
    form_.setEnabled(Button3, !title.empty());
    // The list must be filled before the index is set, since the profile's number may belong to a
    // name that showProfileList adds.
    showProfileList();
    form_.setItemIndex(ComboBox1, copy_.profileId());

    // Every occupied row is listed, whatever the count says, so that a device
    // in a higher slot still shows after one in a lower slot has gone. The
    // selected device stays selected across the refresh.
    int selectedRow = -1;
    if (int line = form_.itemIndex(ListBox1); line >= 0 && line < static_cast<int>(lineRows_.size()))
        selectedRow = lineRows_[line];
    form_.clearItems(ListBox1);
    lineRows_.clear();
    for (int row = 0; row < static_cast<int>(PanelBlock::kRowCount); ++row) {
        if (!copy_.rowOccupied(row)) continue;
        PanelBlock::DeviceRow device;
        copy_.deviceRow(row, device);
        form_.addItem(ListBox1, deviceLine(device).c_str());
        // The size before push_back is the index of the line just added.
        if (row == selectedRow) form_.setItemIndex(ListBox1, static_cast<int>(lineRows_.size()));
        lineRows_.push_back(row);
    }
    updateSidePopup();
}

void TForm1::showProfileList() {
    ProfileListBlock list;
    // KRInterface makes the list with the control-panel block; an older one has none.
    if (listView_.isOpen() || listView_.open(kProfileListMemoryName, ProfileListBlock::kSize))
        list.assign(listView_.data(), listView_.size());
    form_.setCaption(Label13, list.notice().c_str());
    std::vector<std::string> names = list.names();
    // Refilling clears the box, so it is done only when the names have changed.
    if (names == fileProfiles_) return;
    fileProfiles_ = std::move(names);
    form_.clearItems(ComboBox1);
    for (const char* profile : kProfiles) form_.addItem(ComboBox1, profile);
    for (const std::string& name : fileProfiles_) form_.addItem(ComboBox1, name.c_str());
}

// One button with two states, told apart by its caption: "Edit" opens the profile box for a
// choice, "Save" closes it and sends the choice.
void TForm1::Button3Click() {
    if (form_.caption(Button3) == "Edit") {
        form_.setCaption(Button3, "Save");
        form_.setEnabled(Button2, true);
        form_.setEnabled(ComboBox1, true);
        // Kept for Button2Click, which puts this selection back on Cancel.
        savedProfile_ = copy_.profileId();
        return;
    }
    // Editing ends before the window is looked up, so it ends even when KRInterface is not found.
    form_.setCaption(Button3, "Edit");
    form_.setEnabled(Button2, false);
    form_.setEnabled(ComboBox1, false);
    platform::WindowHandle target = findInterface();
    if (!target) {
        form_.messageBox("KRInterface not found, changes will not be saved !", "KRPanel");
        return;
    }
    // -1 (a typed text that names no profile) is sent as it is: KRInterface
    // takes it as no request.
    int profile = form_.itemIndex(ComboBox1);
    // Widening through the signed type keeps -1 as all one bits at pointer width.
    platform::sendMessage(target, MsgProfileChoice, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(profile)),
                          0);
}

void TForm1::Button2Click() {
    form_.setCaption(Button3, "Edit");
    form_.setEnabled(Button2, false);
    form_.setEnabled(ComboBox1, false);
    form_.setItemIndex(ComboBox1, savedProfile_);
}

void TForm1::ListBox1Click() {
    if (form_.itemIndex(ListBox1) < 0) return;
    updateSidePopup();
}

void TForm1::updateSidePopup() {
    int line = form_.itemIndex(ListBox1);
    PanelBlock::DeviceRow device;
    // The order matters: the line is checked before it indexes lineRows_, and deviceRow fills
    // `device` before its name is read. The length leaves out the terminating zero, so just the
    // four characters "DSP " are compared.
    if (line < 0 || line >= static_cast<int>(lineRows_.size()) || !copy_.deviceRow(lineRows_[line], device) ||
        device.name.compare(0, sizeof kDisplayPanelPrefix - 1, kDisplayPanelPrefix) != 0) {
        form_.attachPopupMenu(ListBox1, -1);
        return;
    }
    form_.attachPopupMenu(ListBox1, efis_);
    // A device with neither side leaves both items unchecked.
    form_.setMenuChecked(efis_, Captain1, device.side == PanelBlock::kCaptain);
    form_.setMenuChecked(efis_, FirstOfficer1, device.side == PanelBlock::kFirstOfficer);
}

// Moves the check mark at once; updateSidePopup later sets it again from the side in copy_.
void TForm1::chooseSide(int item, std::uint32_t side) {
    platform::WindowHandle target = findInterface();
    form_.setMenuChecked(efis_, Captain1, item == Captain1);
    form_.setMenuChecked(efis_, FirstOfficer1, item == FirstOfficer1);
    int line = form_.itemIndex(ListBox1);
    if (!target || line < 0 || line >= static_cast<int>(lineRows_.size())) return;
    // The row's position in the block is the device slot.
    platform::sendMessage(target, MsgSideChoice, static_cast<std::uintptr_t>(lineRows_[line]),
                          static_cast<std::intptr_t>(side));
}
