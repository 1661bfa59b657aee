/*
 * Keeps the emulated simulator's state in memory: named variables, local variables and input
 * events in maps, and FSUIPC offsets as a byte array. Names pass through key() before each map
 * access, so spelling differences in case or outer blanks reach the same entry. Events arrive by
 * control number or by name, end up in applyEvent(), and change variables through toggle(), step()
 * or setVariable(). Variables and offsets are separate stores here: changing one does not update
 * the other. Reports go through say() or sayAt() to one locked line writer on standard output.
 */
#include "tools/simemulator/EmulatedSimulator.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "interface/simlink/SimEvents.h"
#include "interface/simlink/SimVariables.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"

namespace {

// Held while a line is written, so that the stamp, text and line end of one thread are not mixed
// with another's.
std::mutex g_sayLock;
// Atomic because it can be switched while other threads are printing.
std::atomic<bool> g_stampLines{false};

// NAV frequencies in BCD without the leading 1: 0x1050 is 110.50 MHz.
double bcdToMHz(std::uint32_t bcd) {
    // Takes the four low hex digits from the highest down: 0x1390 becomes 1390, then 100 + 13.90 =
    // 113.90 MHz. Higher bits are ignored.
    int digits = 0;
    for (int shift = 12; shift >= 0; shift -= 4) digits = digits * 10 + static_cast<int>((bcd >> shift) & 0xF);
    return 100.0 + digits / 100.0;
}

}  // namespace

// Every named variable of the table is first entered as 0, so hasVariable() finds it; the calls
// below then overwrite some of these or add new ones. emplace leaves an existing entry alone, so a
// repeated name does no harm.
EmulatedSimulator::EmulatedSimulator(Kind kind) : kind_(kind) {
    // The variable table's variables, with values a person recognises.
    for (const SimVariable& v : kSimVariables)
        if (v.name[0]) variables_.emplace(key(v.name), 0.0);
    setVariable("AUTOPILOT HEADING LOCK DIR", 100);
    setVariable("AUTOPILOT ALTITUDE LOCK VAR", 10000);
    setVariable("AUTOPILOT AIRSPEED HOLD VAR", 250);
    setVariable("AUTOPILOT MACH HOLD VAR", 0.78);
    setVariable("KOHLSMAN SETTING HG", 29.92);
    setVariable("GEAR CENTER POSITION", 1);
    setVariable("PLANE ALTITUDE", 1200);
    setVariable("PLANE LATITUDE", 47.45);
    setVariable("PLANE LONGITUDE", -122.31);
    setVariable("NAV ACTIVE FREQUENCY:1", 110.5);
    setVariable("NAV STANDBY FREQUENCY:1", 113.9);
    setVariable("NAV ACTIVE FREQUENCY:2", 112.3);
    setVariable("NAV STANDBY FREQUENCY:2", 108.2);
    // COM frequencies are kept as raw BCD numbers, while the NAV ones above are in MHz. The radio
    // events in applyEvent() keep the same split.
    setVariable("COM ACTIVE FREQUENCY:1", 0x1850);
    setVariable("COM STANDBY FREQUENCY:1", 0x1210);
    setVariable("COM ACTIVE FREQUENCY:2", 0x2190);
    setVariable("COM STANDBY FREQUENCY:2", 0x2350);

    putOffset(0x3304, 4, 0x34500000);  // FSUIPC 3.45
    // The low half carries the simulator code and the high half a fixed mark: the default kind
    // gives 0xFADE0008.
    putOffset(0x3308, 4, 0xFADE0000u | fsuipcSimulator());
    // Fills the clock bytes now, so a client that reads before the first regular tick does not see
    // zeros.
    tickClock();
}

const char* EmulatedSimulator::windowTitle() const {
    switch (kind_) {
    case Kind::Fs9: return "Microsoft Flight Simulator 2004";
    case Kind::Prepar3d:
    case Kind::Prepar3d64: return "Lockheed Martin Prepar3D";
    case Kind::Msfs2020: return "Microsoft Flight Simulator";
    case Kind::Msfs2024: return "Microsoft Flight Simulator 2024";
    default: return "Microsoft Flight Simulator X";
    }
}

const char* EmulatedSimulator::windowClass() const {
    return kind_ == Kind::Msfs2020 || kind_ == Kind::Msfs2024 ? "AceApp" : "FS98MAIN";
}

// These codes are a separate numbering from majorVersion(): Prepar3d64 is 12 here and 5 there, and
// the three kinds that share 12 cannot be told apart by this value.
std::uint32_t EmulatedSimulator::fsuipcSimulator() const {
    switch (kind_) {
    case Kind::Fs9: return 7;
    case Kind::Prepar3d: return 10;
    case Kind::Prepar3d64:
    case Kind::Msfs2020:
    case Kind::Msfs2024: return 12;
    default: return 8;
    }
}

// Fs9 has no case of its own and gets the default 10.
std::uint32_t EmulatedSimulator::majorVersion() const {
    switch (kind_) {
    case Kind::Prepar3d: return 2;
    case Kind::Prepar3d64: return 5;
    case Kind::Msfs2020: return 11;
    case Kind::Msfs2024: return 12;
    default: return 10;
    }
}

// Gives the one spelling under which a name is stored: "  nav obs:1" with a line end after it
// becomes "NAV OBS:1". Blanks inside the name stay, so two inner spaces make a different name.
std::string EmulatedSimulator::key(const std::string& name) {
    std::size_t b = name.find_first_not_of(" \t");
    std::size_t e = name.find_last_not_of(" \t\r\n");
    std::string k = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
    // The cast to unsigned char is required, since toupper is undefined for negative char values.
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

bool EmulatedSimulator::hasVariable(const std::string& name) const { return variables_.count(key(name)) != 0; }

// An unknown name reads as 0 and is not added; hasVariable() tells it from a variable that holds
// 0.
double EmulatedSimulator::variable(const std::string& name) const {
    auto it = variables_.find(key(name));
    return it == variables_.end() ? 0.0 : it->second;
}

// Creates the variable when the name is new, so no prior declaration is needed.
void EmulatedSimulator::setVariable(const std::string& name, double value) { variables_[key(name)] = value; }

bool EmulatedSimulator::hasLocalVariable(const std::string& name) const {
    return localVariables_.count(key(name)) != 0;
}

double EmulatedSimulator::localVariable(const std::string& name) const {
    auto it = localVariables_.find(key(name));
    return it == localVariables_.end() ? 0.0 : it->second;
}

void EmulatedSimulator::setLocalVariable(const std::string& name, double value) { localVariables_[key(name)] = value; }

bool EmulatedSimulator::hasInputEvent(const std::string& name) const { return inputEvents_.count(key(name)) != 0; }

double EmulatedSimulator::inputEvent(const std::string& name) const {
    auto it = inputEvents_.find(key(name));
    return it == inputEvents_.end() ? 0.0 : it->second;
}

void EmulatedSimulator::setInputEvent(const std::string& name, double value) { inputEvents_[key(name)] = value; }

// Hashes the key() form, so every spelling that reaches the same input event gives the same
// number. The event need not exist.
std::uint64_t EmulatedSimulator::inputEventHash(const std::string& name) {
    // FNV-1a over the name as kept.
    std::uint64_t h = 14695981039346656037ull;
    // XOR comes before the multiplication, which is what makes it FNV-1a; the product wraps at 64
    // bits by design. Unsigned bytes keep characters above 127 from being sign-extended.
    for (unsigned char c : key(name)) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Any nonzero value counts as on and becomes 0; a missing variable reads as 0 and becomes 1.
void EmulatedSimulator::toggle(const char* name) { setVariable(name, variable(name) != 0 ? 0 : 1); }

// With wrap the range includes low but not high: 359 + 1 gives 0, and 0 - 1 gives 359. Without it
// both ends can be reached, and 49950 + 100 stops at 50000.
void EmulatedSimulator::step(const char* name, double by, double low, double high, bool wrap) {
    double v = variable(name) + by;
    if (wrap) {
        // Must be greater than 0, or the loops below would not end.
        const double span = high - low;
        while (v >= high) v -= span;
        while (v < low) v += span;
    } else {
        v = std::fmin(std::fmax(v, low), high);
    }
    // Rounding to thousandths keeps repeated steps of 0.01 from piling up binary fractions.
    setVariable(name, std::round(v * 1000) / 1000);
}

// Turns a number into its table name and hands over to applyEvent(), so both routes have the same
// effect. An unknown number is only reported, and the result is false.
bool EmulatedSimulator::applyControl(std::uint32_t controlNumber, std::uint32_t data) {
    int row = findSimEvent(controlNumber);
    if (row < 0) {
        say("event #%u %u", static_cast<unsigned>(controlNumber), static_cast<unsigned>(data));
        return false;
    }
    return applyEvent(kSimEvents[row].name, data);
}

bool EmulatedSimulator::applyEvent(const std::string& name, std::uint32_t data) {
    if (!name.empty() && name[0] == '#') {
        std::uint32_t control = static_cast<std::uint32_t>(std::strtoul(name.c_str() + 1, nullptr, 10));
        // applyControl() is called only for a number in the table, so the two methods do not call
        // each other in circles; it comes back here with the row's name.
        if (findSimEvent(control) >= 0) return applyControl(control, data);
        say("event %s %u", name.c_str(), static_cast<unsigned>(data));
        return false;
    }
    const std::string e = key(name);
    // Printed before the name is checked, so events that are refused show up in the output too.
    say("event %s %u", e.c_str(), static_cast<unsigned>(data));
    if (e == "HEADING_BUG_INC") step("AUTOPILOT HEADING LOCK DIR", 1, 0, 360, true);
    else if (e == "HEADING_BUG_DEC") step("AUTOPILOT HEADING LOCK DIR", -1, 0, 360, true);
    else if (e == "AP_ALT_VAR_INC") step("AUTOPILOT ALTITUDE LOCK VAR", 100, 0, 50000, false);
    else if (e == "AP_ALT_VAR_DEC") step("AUTOPILOT ALTITUDE LOCK VAR", -100, 0, 50000, false);
    else if (e == "AP_SPD_VAR_INC") step("AUTOPILOT AIRSPEED HOLD VAR", 1, 0, 999, false);
    else if (e == "AP_SPD_VAR_DEC") step("AUTOPILOT AIRSPEED HOLD VAR", -1, 0, 999, false);
    else if (e == "AP_VS_VAR_INC") step("AUTOPILOT VERTICAL HOLD VAR", 100, -9900, 9900, false);
    else if (e == "AP_VS_VAR_DEC") step("AUTOPILOT VERTICAL HOLD VAR", -100, -9900, 9900, false);
    else if (e == "VOR1_OBI_INC") step("NAV OBS:1", 1, 0, 360, true);
    else if (e == "VOR1_OBI_DEC") step("NAV OBS:1", -1, 0, 360, true);
    else if (e == "VOR2_OBI_INC") step("NAV OBS:2", 1, 0, 360, true);
    else if (e == "VOR2_OBI_DEC") step("NAV OBS:2", -1, 0, 360, true);
    else if (e == "KOHLSMAN_INC") step("KOHLSMAN SETTING HG", 0.01, 25, 35, false);
    else if (e == "KOHLSMAN_DEC") step("KOHLSMAN SETTING HG", -0.01, 25, 35, false);
    else if (e == "BAROMETRIC") setVariable("KOHLSMAN SETTING HG", 29.92);
    else if (e == "AP_MASTER") toggle("AUTOPILOT MASTER");
    else if (e == "AP_HDG_HOLD") toggle("AUTOPILOT HEADING LOCK");
    else if (e == "AP_ALT_HOLD") toggle("AUTOPILOT ALTITUDE LOCK");
    else if (e == "AP_APR_HOLD") toggle("AUTOPILOT APPROACH HOLD");
    else if (e == "AP_NAV1_HOLD") toggle("AUTOPILOT NAV1 LOCK");
    else if (e == "AP_AIRSPEED_HOLD") toggle("AUTOPILOT AIRSPEED HOLD");
    else if (e == "AP_VS_HOLD") toggle("AUTOPILOT VERTICAL HOLD");
    else if (e == "TOGGLE_FLIGHT_DIRECTOR") toggle("AUTOPILOT FLIGHT DIRECTOR ACTIVE");
    else if (e == "AUTO_THROTTLE_ARM") toggle("AUTOPILOT THROTTLE ARM");
    else if (e == "GEAR_UP") setVariable("GEAR CENTER POSITION", 0);
    else if (e == "GEAR_DOWN") setVariable("GEAR CENTER POSITION", 1);
    else if (e == "NAV1_RADIO_SWAP" || e == "NAV2_RADIO_SWAP") {
        const std::string n = e == "NAV1_RADIO_SWAP" ? "1" : "2";
        // Saved first, because the next line overwrites it: 110.5 active and 113.9 standby trade
        // places.
        double active = variable("NAV ACTIVE FREQUENCY:" + n);
        setVariable("NAV ACTIVE FREQUENCY:" + n, variable("NAV STANDBY FREQUENCY:" + n));
        setVariable("NAV STANDBY FREQUENCY:" + n, active);
    } else if (e == "NAV1_RADIO_SET") setVariable("NAV ACTIVE FREQUENCY:1", bcdToMHz(data));
    else if (e == "NAV1_STBY_SET") setVariable("NAV STANDBY FREQUENCY:1", bcdToMHz(data));
    else if (e == "NAV2_RADIO_SET") setVariable("NAV ACTIVE FREQUENCY:2", bcdToMHz(data));
    else if (e == "NAV2_STBY_SET") setVariable("NAV STANDBY FREQUENCY:2", bcdToMHz(data));
    else if (e == "COM_RADIO_SET") setVariable("COM ACTIVE FREQUENCY:1", data);
    else if (e == "COM_STBY_RADIO_SET") setVariable("COM STANDBY FREQUENCY:1", data);
    else if (e == "COM2_RADIO_SET") setVariable("COM ACTIVE FREQUENCY:2", data);
    else if (e == "COM2_STBY_RADIO_SET") setVariable("COM STANDBY FREQUENCY:2", data);
    else if (findSimEventByName(e.c_str()) < 0) return false;
    // True means the event is known, not that something changed: a name found in the event table
    // without a branch above also ends here.
    return true;
}

// Records and reports an event with five values but applies none of them to the variables.
void EmulatedSimulator::applyEventParameters(const std::string& name, const std::uint32_t (&data)[5]) {
    char text[160];
    // Five values take at most 55 characters with their spaces, so names up to 104 characters fit;
    // longer text is cut, not overrun.
    std::snprintf(text, sizeof text, "%s %u %u %u %u %u", name.c_str(), static_cast<unsigned>(data[0]),
                  static_cast<unsigned>(data[1]), static_cast<unsigned>(data[2]), static_cast<unsigned>(data[3]),
                  static_cast<unsigned>(data[4]));
    lastEvent = text;
    // Passed as an argument, not as the format, so a percent sign in a name is printed as it is.
    say("event %s", text);
}

void EmulatedSimulator::putOffset(std::uint32_t at, std::uint32_t size, std::uint32_t value) {
    // At most 4 bytes, the width of value; anything larger, or a start beyond the space, is
    // dropped without a report.
    if (at >= kOffsetSpace || size > 4) return;
    // Lowest byte first whatever the host's byte order: 0xFADE0008 is stored as 08 00 DE FA.
    for (std::uint32_t i = 0; i < size; ++i) offsets[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The reverse of putOffset(). A refused request returns 0, which looks the same as a stored 0.
std::uint32_t EmulatedSimulator::offset(std::uint32_t at, std::uint32_t size) const {
    if (at >= kOffsetSpace || size > 4) return 0;
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < size; ++i) v |= static_cast<std::uint32_t>(offsets[at + i]) << (8 * i);
    return v;
}

// Copies the local time once per call, one byte each for hour, minute and second, so it has to be
// called again to keep the clock running.
void EmulatedSimulator::tickClock() {
    platform::DateTime now = platform::localNow();
    offsets[0x0238] = static_cast<std::uint8_t>(now.hour);
    offsets[0x0239] = static_cast<std::uint8_t>(now.minute);
    offsets[0x023A] = static_cast<std::uint8_t>(now.second);
}

void EmulatedSimulator::stampLines(bool on) { g_stampLines = on; }

bool EmulatedSimulator::stamping() { return g_stampLines.load(); }

// A steady clock does not jump when the system time is set. Its starting point is arbitrary, so
// only differences between two values mean anything.
std::uint64_t EmulatedSimulator::clockMicros() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

namespace {
void writeLine(std::uint64_t micros, const char* format, va_list args) {
    // Longer lines are cut to 1023 characters. Formatting happens before the lock is taken, so
    // other threads wait only for the output.
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    std::lock_guard<std::mutex> lock(g_sayLock);
    if (g_stampLines) {
        const auto us = static_cast<unsigned long long>(micros);
        // Seconds and six-digit microseconds: 12045678 prints as 12.045678. The zero padding keeps
        // the fraction correct.
        std::fprintf(stdout, "%llu.%06llu ", us / 1000000, us % 1000000);
    }
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, so a program reading through a pipe gets each line at once.
    std::fflush(stdout);
}
}  // namespace

void EmulatedSimulator::say(const char* format, ...) {
    // The moment comes first: what the line tells happened just before.
    const std::uint64_t now = clockMicros();
    va_list args;
    va_start(args, format);
    writeLine(now, format, args);
    va_end(args);
}

// For a moment noted earlier, which should come from clockMicros() to match the stamps of say().
// Lines appear in the order they are printed, so stamps may step backwards.
void EmulatedSimulator::sayAt(std::uint64_t micros, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(micros, format, args);
    va_end(args);
}
