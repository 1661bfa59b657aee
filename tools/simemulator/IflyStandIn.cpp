/*
 * Plays the iFly 737's side of its SDK through up to three shared memories: state, command and
 * CDU. on creates them, the setters write state and CDU data for readers to pick up, and poll
 * takes the commands that another process puts in. poll has to be called again and again with a
 * millisecond clock, since the delay before a command is taken is measured between calls. run
 * turns text commands into calls of the other methods and prints the outcome.
 */
#include "tools/simemulator/IflyStandIn.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "interface/aircraft/ifly/IflySdk.h"
#include "tools/simemulator/EmulatedSimulator.h"

namespace {

// The record's words are written by another process: each is read and
// written whole.
std::atomic_ref<std::uint32_t> word(std::uint8_t* record, std::size_t offset) {
    // atomic_ref needs a 4-byte aligned address, so offset has to be a multiple of 4 in an aligned
    // mapping.
    return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(record + offset));
}

void putU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool IflyStandIn::on(bool state, bool command, bool cdu) {
    // Starting from nothing makes each call set the whole choice: asking for state alone after a
    // full on leaves just the state memory.
    off();
    bool ok = true;
    // create stands before ok, so a failure does not keep the next memories from being tried;
    // those made stay open even when the result is false.
    if (state) ok = state_.create(ifly::kStateName, ifly::kStateMapped) && ok;
    if (command) ok = command_.create(ifly::kCommandName, ifly::kCommandMapped) && ok;
    if (cdu) ok = cdu_.create(ifly::kCduName, ifly::kCduMapped) && ok;
    return ok;
}

void IflyStandIn::off() {
    // The names go with the add-on; what a reader still has mapped stays valid.
    if (state_.isOpen()) platform::SharedMemory::remove(ifly::kStateName);
    if (command_.isOpen()) platform::SharedMemory::remove(ifly::kCommandName);
    if (cdu_.isOpen()) platform::SharedMemory::remove(ifly::kCduName);
    state_.close();
    command_.close();
    cdu_.close();
    // A command half waited for is forgotten, so one in a new memory gets its full delay. taken_
    // is kept.
    seen_ = false;
}

bool IflyStandIn::pending() const {
    if (!command_.isOpen()) return false;
    std::uint8_t* r = command_.data();
    // The value is 8 bytes read as two words; either one not zero means a command waits.
    return word(r, ifly::kCommandValue).load(std::memory_order_acquire) != 0 ||
           word(r, ifly::kCommandValue + 4).load(std::memory_order_acquire) != 0;
}

void IflyStandIn::poll(std::uint32_t now) {
    if (paused_ || !pending()) return;
    if (!seen_) {
        seen_ = true;
        seenAt_ = now;
    }
    // With a delay of 200, a command first seen at 1000 is taken by the first poll at 1200 or
    // later; with 0, at once. Time spent paused after the first sight counts too.
    if (now - seenAt_ < delayMs_) return;
    std::uint8_t* r = command_.data();
    const std::uint32_t number = word(r, ifly::kCommandNumber).load(std::memory_order_acquire);
    taken_.push_back(number);
    seen_ = false;
    EmulatedSimulator::say("ifly command 0x%04X", static_cast<unsigned>(number));
    // pending finds the record empty only after both halves are zero, so the number is read before
    // they are cleared.
    word(r, ifly::kCommandValue + 4).store(0, std::memory_order_release);
    word(r, ifly::kCommandValue).store(0, std::memory_order_release);
}

bool IflyStandIn::setText(int screen, int line, int column, std::u16string_view text) {
    if (!cdu_.isOpen() || screen < 0 || screen >= ifly::kScreens || line < 0 || line >= ifly::kLines || column < 0)
        return false;
    // Text past the last column is dropped, and the call still succeeds.
    for (std::size_t k = 0; k < text.size() && column + static_cast<int>(k) < ifly::kColumns; ++k) {
        std::uint8_t* at = cdu_.data() + ifly::textAt(screen, line, column + static_cast<int>(k));
        at[0] = static_cast<std::uint8_t>(text[k]);
        at[1] = static_cast<std::uint8_t>(text[k] >> 8);
    }
    return true;
}

bool IflyStandIn::setAttributes(int screen, int line, int column, const std::vector<std::uint32_t>& codes) {
    if (!cdu_.isOpen() || screen < 0 || screen >= ifly::kScreens || line < 0 || line >= ifly::kLines || column < 0)
        return false;
    for (std::size_t k = 0; k < codes.size() && column + static_cast<int>(k) < ifly::kColumns; ++k)
        putU32(cdu_.data() + ifly::attributeAt(screen, line, column + static_cast<int>(k)), codes[k]);
    return true;
}

bool IflyStandIn::setCduWord(std::size_t offset, std::uint32_t value) {
    // Counted from the start of the memory, whereas setStateWord counts from the end of the state
    // header.
    if (!cdu_.isOpen() || offset + 4 > ifly::kCduSize) return false;
    putU32(cdu_.data() + offset, value);
    return true;
}

bool IflyStandIn::setStateWord(std::size_t stateOffset, std::uint32_t value) {
    if (!state_.isOpen() || stateOffset + 4 > ifly::kStateSize) return false;
    putU32(state_.data() + ifly::kStateHeader + stateOffset, value);
    return true;
}

bool IflyStandIn::setDigits(std::size_t stateOffset, std::string_view digits) {
    if (!state_.isOpen() || stateOffset + 4 * digits.size() > ifly::kStateSize) return false;
    // All digits are checked before the first is written, so "25x" changes nothing; "250" fills
    // three words with 2, 5 and 0.
    for (char d : digits)
        if (d < '0' || d > '9') return false;
    for (std::size_t k = 0; k < digits.size(); ++k)
        putU32(state_.data() + ifly::kStateHeader + stateOffset + 4 * k, static_cast<std::uint32_t>(digits[k] - '0'));
    return true;
}

void IflyStandIn::run(const std::string& arguments) {
    std::istringstream in(arguments);
    std::string verb;
    in >> verb;
    auto done = [&](bool ok, const char* what) {
        if (ok) EmulatedSimulator::say("ifly %s", what);
        else EmulatedSimulator::say("error: ifly %s failed", verb.c_str());
    };
    if (verb == "on") {
        bool state = false, command = false, cdu = false;
        std::string part;
        while (in >> part) {
            if (part == "state") state = true;
            else if (part == "command") command = true;
            else if (part == "cdu") cdu = true;
            else return EmulatedSimulator::say("error: ifly on [state] [command] [cdu]");
        }
        // A bare "on" creates all three.
        if (!state && !command && !cdu) state = command = cdu = true;
        return done(on(state, command, cdu), "on");
    }
    if (verb == "off") {
        off();
        return done(true, "off");
    }
    if (verb == "pause" || verb == "resume") {
        pause(verb == "pause");
        return done(true, verb == "pause" ? "paused" : "resumed");
    }
    if (verb == "delay") {
        unsigned long ms = 0;
        if (!(in >> ms)) return EmulatedSimulator::say("error: ifly delay MS");
        delay(static_cast<std::uint32_t>(ms));
        return done(true, "delay set");
    }
    if (verb == "taken") {
        return EmulatedSimulator::say("ifly taken %u", static_cast<unsigned>(taken_.size()));
    }
    if (verb == "text" || verb == "attr") {
        int screen = 0, line = 0, column = 0;
        if (!(in >> screen >> line >> column)) return EmulatedSimulator::say("error: ifly %s S LINE COLUMN ...", verb.c_str());
        if (verb == "text") {
            std::string text;
            std::getline(in, text);
            // Only the blank after the column goes; further ones belong to the text.
            if (!text.empty() && text[0] == ' ') text.erase(0, 1);
            std::u16string wide;
            // Through unsigned char the byte 0xB0 becomes 0x00B0; a signed char would give 0xFFB0.
            for (char c : text) wide.push_back(static_cast<unsigned char>(c));
            // Commands count screens from 1, setText from 0, so screen 0 becomes -1 and is
            // refused.
            return done(setText(screen - 1, line, column, wide), "text set");
        }
        std::vector<std::uint32_t> codes;
        unsigned long code = 0;
        while (in >> code) codes.push_back(static_cast<std::uint32_t>(code));
        return done(setAttributes(screen - 1, line, column, codes), "attributes set");
    }
    if (verb == "cdu" || verb == "state") {
        unsigned long offset = 0, value = 0;
        // Both are read as decimal.
        if (!(in >> offset >> value)) return EmulatedSimulator::say("error: ifly %s OFFSET VALUE", verb.c_str());
        const auto v = static_cast<std::uint32_t>(value);
        return done(verb == "cdu" ? setCduWord(offset, v) : setStateWord(offset, v), "word set");
    }
    if (verb == "digits") {
        unsigned long offset = 0;
        std::string digits;
        if (!(in >> offset >> digits)) return EmulatedSimulator::say("error: ifly digits OFFSET DIGITS");
        return done(setDigits(offset, digits), "digits set");
    }
    EmulatedSimulator::say("error: ifly on|off|pause|resume|delay|text|attr|cdu|state|digits|taken");
}
