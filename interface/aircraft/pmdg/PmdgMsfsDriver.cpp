/*
 * Links an aircraft profile to the PMDG SDK's client-data areas. The driver owns the buffers:
 * attach shares the data and the screen lines with the profile, start hands the receiving buffers
 * to the link and requests the areas, and poll then composes and publishes each screen that has
 * changed. In the other direction, act puts one event and parameter into the control buffer and
 * sends nothing more until its event is 0 again. attach must come before start, poll and act,
 * which all use the profile without checking it.
 */
#include "interface/aircraft/pmdg/PmdgMsfsDriver.h"

#include <cstring>

#include "interface/aircraft/pmdg/PmdgAddOn.h"
#include "interface/base/Log.h"
#include "interface/simlink/ClientDataLink.h"

// One CDU's buffers: the link fills `area` and `arrived`, and poll composes them into `lines`
// through `screen`. `lines` must stay declared before `screen`, which is constructed from it. The
// objects are held by pointer, so the addresses given to the link and the profile stay valid when
// the vector of screens grows.
struct PmdgMsfsDriver::Screen {
    Screen(CduRunFormat format, const char* logTag)
        : screen(lines, format, nullptr, logTag, CduUnderscore::Shown) {}

    std::uint8_t area[pmdg::kCduAreaBytes] = {};
    std::size_t arrived = 0;
    // The area as last composed (or refused), so that each change is taken once.
    std::uint8_t taken[pmdg::kCduAreaBytes] = {};
    std::size_t takenArrived = 0;
    CduScreenLines lines = {};
    CduScreen screen;
};

namespace {

// The separator goes in only once there is text before it, so "A" and "B" with ", " give "A, B"
// and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, const char* between) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : between) + item;
    return text;
}

std::string keysSetToOne(std::span<const char* const> keys) {
    std::vector<std::string> settings;
    for (const char* key : keys) settings.push_back(std::string(key) + "=1");
    return joined(settings, ", ");
}

}  // namespace

// `addOn` is kept by reference and must outlive the driver. The data buffer gets its full size
// here and must not be resized later, because the profile and the link hold its address.
PmdgMsfsDriver::PmdgMsfsDriver(const pmdg::MsfsAddOn& addOn, std::vector<std::string> packageRoots)
    : addOn_(addOn), packageRoots_(std::move(packageRoots)), data_(addOn.dataBytes, 0) {
    for (std::size_t s = 0; s < addOn.screens.size() && s < 3; ++s)
        screens_.push_back(std::make_unique<Screen>(addOn.runFormat, addOn.logTag));
}

// The empty hand-over comes first, to withdraw the buffers from the link before they are
// destroyed. The profile and its link must still exist at this point; a driver that was never
// attached has nothing to undo.
PmdgMsfsDriver::~PmdgMsfsDriver() {
    if (!profile_ || !profile_->clientDataLink) return;
    ClientDataLink& link = *profile_->clientDataLink;
    link.handOverClientData({});
    link.clearClientDataDefinition(addOn_.data.definition);
    for (const pmdg::SdkArea& area : addOn_.screens) link.clearClientDataDefinition(area.definition);
}

void PmdgMsfsDriver::attach(Aircraft& profile) {
    profile_ = &profile;
    // The order of these calls gives the blocks their numbers: the rows read the SDK data from
    // block 0, so it is added before the screens.
    profile.blocks.add(std::span<const std::uint8_t>(data_));
    for (const auto& s : screens_) profile.blocks.add(s->lines);
}

void PmdgMsfsDriver::start() {
    // A control still pending from an earlier start would make act refuse every new one.
    control_[0] = control_[1] = 0;
    // This only reports to the log and the user; the areas are requested whatever it finds.
    checkOptions();
    setUpClientData();
}

// Several simulators or packages can each have an options file, so every file found is checked and
// reported by itself. The log names just the keys that are off, while the user is given the full
// list of settings.
void PmdgMsfsDriver::checkOptions() {
    const char* file = addOn_.optionFiles.empty() ? "" : addOn_.optionFiles.front();
    const std::vector<std::string> found =
        pmdg::findOptionsFiles({packageRoots_, addOn_.packagePrefix, addOn_.optionFiles});
    const std::string settings = keysSetToOne(addOn_.optionKeys);
    if (found.empty()) {
        writeLog(addOn_.logTag, "Options file %s not found in the package folders: %s", file,
                 packageRoots_.empty() ? "(none known)" : joined(packageRoots_, "; ").c_str());
        if (profile_->tellUser)
            profile_->tellUser(std::string(addOn_.aircraftName) + ": options file " + file +
                               " not found. With the simulator closed, set in its [SDK] section: " + settings);
        return;
    }
    for (const std::string& path : found) {
        const std::vector<std::string> off = pmdg::keysNotOn(path, addOn_.optionKeys);
        if (off.empty()) {
            writeLog(addOn_.logTag, "SDK broadcast on in %s", path.c_str());
            continue;
        }
        writeLog(addOn_.logTag, "SDK broadcast off in %s: %s", path.c_str(), joined(off, ", ").c_str());
        // The aircraft writes the file back when the simulator exits: the user
        // changes it with the simulator closed.
        if (profile_->tellUser)
            profile_->tellUser(std::string(addOn_.aircraftName) + ": with the simulator closed, set in [SDK] of " +
                               path + ": " + settings);
    }
}

void PmdgMsfsDriver::setUpClientData() {
    if (!profile_->clientDataLink) return;
    ClientDataLink& link = *profile_->clientDataLink;
    // The control buffer is handed over too: the aircraft's clearing of the event comes back
    // through it, and act waits for that.
    ClientDataHandOver where{data_.data(), data_.size(), control_, &dataArrived_, {}};
    for (std::size_t s = 0; s < screens_.size(); ++s)
        where.screens[s] = {screens_[s]->area, sizeof screens_[s]->area, &screens_[s]->arrived};
    link.handOverClientData(where);
    // The buffers are handed over at each start, but the areas are requested once in the driver's
    // life.
    if (requested_) return;
    requested_ = true;
    // Each area on its own: an aircraft that lacks one still serves the others.
    const auto request = [&](const pmdg::SdkArea& area, std::uint32_t size, std::uint32_t requestId) {
        // The order matters, as the request uses the area id and the definition set up by the
        // first two calls. The first failure skips the rest for this area.
        const bool ok = link.mapClientDataName(area.name, area.id) &&
                        link.addToClientDataDefinition(area.definition, 0, size) &&
                        link.requestClientData(area.id, requestId, area.definition);
        writeLog(addOn_.logTag, "%s %s", area.name, ok ? "requested" : "could not be requested");
    };
    request(addOn_.data, static_cast<std::uint32_t>(addOn_.dataBytes), ClientDataLink::kRequestData);
    request(addOn_.control, sizeof control_, ClientDataLink::kRequestControl);
    // Each screen has its own request id, counted up from kRequestScreen, so that its data can be
    // told from the others'.
    for (std::size_t s = 0; s < screens_.size(); ++s)
        request(addOn_.screens[s], static_cast<std::uint32_t>(pmdg::kCduAreaBytes),
                ClientDataLink::kRequestScreen + static_cast<std::uint32_t>(s));
}

// Returns 1 when at least one screen was composed and published, else 0. A change in the data area
// alone does not count.
int PmdgMsfsDriver::poll(int) {
    Aircraft& p = *profile_;
    // Device inputs wait in the devices while the aircraft has not taken the last control.
    p.inputsEnabled = control_[0] == 0 ? 1 : 0;
    // Zero means that nothing has arrived yet. Remembering the size keeps a lasting mismatch from
    // being logged at each poll.
    if (dataArrived_ != 0 && dataArrived_ != addOn_.dataBytes && dataArrived_ != dataSizeTold_) {
        dataSizeTold_ = dataArrived_;
        writeLog(addOn_.logTag, "Data area of %u bytes where %u were expected (another version of the aircraft?)",
                 static_cast<unsigned>(dataArrived_), static_cast<unsigned>(addOn_.dataBytes));
    }
    int composed = 0;
    for (std::size_t s = 0; s < screens_.size(); ++s) {
        Screen& screen = *screens_[s];
        if (screen.arrived == 0) continue;
        if (screen.arrived == screen.takenArrived && std::memcmp(screen.area, screen.taken, sizeof screen.area) == 0)
            continue;
        // Noted before composing, so that an area which is refused below is logged once and not
        // again until it changes.
        std::memcpy(screen.taken, screen.area, sizeof screen.area);
        screen.takenArrived = screen.arrived;
        pmdg::AreaOddities oddities;
        if (!pmdg::composeCduArea(screen.area, screen.arrived, screen.screen, oddities)) {
            writeLog(addOn_.logTag, "CDU %d: area of %u bytes is shorter than a screen (%u): not shown",
                     static_cast<int>(s), static_cast<unsigned>(screen.arrived),
                     static_cast<unsigned>(pmdg::kCduAreaBytes));
            continue;
        }
        if (oddities.any())
            writeLog(addOn_.logTag, "CDU %d: %d cells of unknown symbols (first 0x%.2X) drawn blank, %d of unknown "
                     "colours (first %d)", static_cast<int>(s), oddities.unknownSymbols, oddities.firstSymbol,
                     oddities.unknownColours, oddities.firstColour);
        // The screens follow each other in the parameters, kCduLineCount lines apart: screen 0
        // starts at 0 and screen 1 at kCduLineCount.
        screen.screen.publish(p.parameters, static_cast<int>(s) * kCduLineCount);
        if (!p.cduLinkReady) writeLog(addOn_.logTag, "CDU Data Link OK");
        p.cduLinkReady = 1;
        ++composed;
    }
    return composed > 0 ? 1 : 0;
}

// Uses no driver state. `event` and `parameter` are written only when the result is true. The
// arithmetic is done in 64 bits, so that a large value times the Mach factor cannot overflow
// before the range check.
bool PmdgMsfsDriver::windowControl(const pmdg::MsfsAddOn& addOn, std::uint32_t token, std::int32_t value,
                                   std::uint32_t& event, std::uint32_t& parameter) {
    std::int64_t sent = value;
    std::uint32_t offset = 0;
    switch (token) {
    case tok::MCP_VIAS:
        // A speed below 100 is a Mach number in hundredths.
        if (value > 0 && value < 100) {
            offset = pmdg::kSetMach;
            // A value of 78 goes as 78 with a factor of 100 and as 780 with a factor of 1000.
            sent = static_cast<std::int64_t>(value) * addOn.machFactor / 100;
        } else {
            offset = pmdg::kSetSpeed;
        }
        break;
    case tok::MCP_VMACHSEL:
        offset = pmdg::kSetMach;
        sent = static_cast<std::int64_t>(value) * addOn.machFactor / 100;
        break;
    case tok::MCP_VHDGSEL:
        offset = pmdg::kSetHeading;
        // In C++ the remainder of a negative number is negative, so 360 is added and the remainder
        // taken again: -10 gives 350, and 360 gives 0.
        sent = ((static_cast<std::int64_t>(value) % 360) + 360) % 360;
        break;
    case tok::MCP_VALTSEL: offset = pmdg::kSetAltitude; break;
    case tok::MCP_VVSSEL:
        offset = pmdg::kSetVerticalSpeed;
        // The shift lets a descent fit an unsigned parameter: -1500 goes as 8500. Anything below
        // -10000 stays negative and is refused below.
        sent = static_cast<std::int64_t>(value) + 10000;
        break;
    case tok::MCP_VLCRS:
    case tok::MCP_VRCRS:
        if (!addOn.courseWindows) return false;
        offset = token == tok::MCP_VLCRS ? pmdg::kSetLeftCourse : pmdg::kSetRightCourse;
        sent = ((static_cast<std::int64_t>(value) % 360) + 360) % 360;
        break;
    default: return false;
    }
    // The aircraft reads the parameter unsigned: nothing below 0 is sent.
    if (sent < 0 || sent > 0xFFFFFFFFll) return false;
    event = pmdg::kThirdPartyEvent + offset;
    parameter = static_cast<std::uint32_t>(sent);
    return true;
}

// Filling the buffer also marks the control as pending, which blocks act and, from the next poll,
// the device inputs. The caller must have checked that the link exists.
void PmdgMsfsDriver::sendControl(std::uint32_t event, std::uint32_t parameter) {
    control_[0] = event;
    control_[1] = parameter;
    profile_->clientDataLink->setClientData(addOn_.control.id, addOn_.control.definition, control_,
                                            sizeof control_);
}

// Returns 1 when a control was sent and 0 when nothing was: one is still pending, there is no
// link, or the element or value has no control.
std::optional<int> PmdgMsfsDriver::act(int elementType, const InputRow* row, int value) {
    // One control at a time: the aircraft clears the event when it has taken it.
    if (control_[0] != 0 || !profile_->clientDataLink) return 0;
    if (elementType == kElementValue) {
        std::uint32_t event = 0, parameter = 0;
        if (!windowControl(addOn_, row->token, value, event, parameter)) return 0;
        sendControl(event, parameter);
        return 1;
    }
    if (elementType != kElementSwitch) return 0;
    // The row already holds the full event number, with the add-ons' base included, so no offset
    // is added here. The parameter is the row's own value, not the `value` argument.
    sendControl(row->profile.number, static_cast<std::uint32_t>(row->profile.value));
    return 1;
}

// The speed window has a rule of its own, which is asked first; where it gives no result, the
// value passes through unchanged.
double PmdgMsfsDriver::derive(int row, double value) {
    if (const std::optional<double> shown = pmdg::speedWindow(*profile_, row, value)) return *shown;
    return value;
}

const char* PmdgMsfsDriver::screenLine(int screen, int line) const {
    // An unknown screen gives an empty string, not a null pointer.
    if (screen < 0 || static_cast<std::size_t>(screen) >= screens_.size()) return "";
    return screens_[static_cast<std::size_t>(screen)]->screen.line(line);
}
