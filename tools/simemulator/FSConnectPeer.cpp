/*
 * Answers FSConnect requests: process takes the argument as an atom or a number according to the
 * request code, asks or changes the emulated simulator, and hands any text to reply. The caller
 * tells results apart by sign: a negative value carries a reply atom, 0 is an event taken, and a
 * positive one is an error code.
 */
#include "tools/simemulator/FSConnectPeer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "interface/simlink/FSConnectClient.h"
#include "interface/simlink/SimVariables.h"
#include "platform/Atoms.h"

std::intptr_t FSConnectPeer::reply(const char* text) {
    platform::Atom atom = platform::addGlobalAtom(text);
    if (!atom) return 2;  // an error code: no reply could be made
    // Sign extension keeps the value negative in a 64-bit result too: atom 0xC012 gives
    // 0xFFFFC012, which is -16366.
    return static_cast<std::int32_t>(0xFFFF0000u | atom);
}

std::intptr_t FSConnectPeer::process(std::uintptr_t request, std::intptr_t argument) {
    char text[platform::kMaxAtomName + 1] = {};
    switch (request) {
    case kFscVersion: {
        std::snprintf(text, sizeof text, "%s%.8X%.8X%s", kVersion, 0x0105u, 0x0900u, "Kestrova FSConnect");
        return reply(text);
    }
    case kFscEvaluate: {
        char expression[platform::kMaxAtomName + 1] = {};
        if (!platform::globalAtomName(static_cast<platform::Atom>(argument), expression, sizeof expression)) return 3;
        // "(A:NAME,units)": the title as text, other variables as numbers.
        std::string e = EmulatedSimulator::key(expression);
        double value = 0;
        std::string result;
        if (e.size() > 4 && e.compare(0, 3, "(A:") == 0 && e.back() == ')') {
            // For "(A:TITLE,STRING)" the comma is at 8, so 5 characters from 3 give TITLE; without
            // a comma the 4 characters around the name are taken off.
            std::string name = e.substr(3, e.find(',') == std::string::npos ? e.size() - 4 : e.find(',') - 3);
            if (EmulatedSimulator::key(name) == "TITLE") {
                result = sim_.title;
            } else {
                value = sim_.variable(name);
                char number[32];
                std::snprintf(number, sizeof number, "%g", value);
                result = number;
            }
        }
        char hex[17];
        encodeFscDouble(value, hex);
        std::snprintf(text, sizeof text, "%.8X%s%.8X%s", 0u, hex, 0u, result.c_str());
        return reply(text);
    }
    case kFscReadVariable: {
        const SimVariable* v = LookupSimVariable(static_cast<std::uint32_t>(argument));
        char hex[17];
        // A number missing from the table reads as 0, not as an error.
        encodeFscDouble(v ? sim_.variable(v->name) : 0.0, hex);
        std::snprintf(text, sizeof text, "%.8X%s", static_cast<unsigned>(argument), hex);
        return reply(text);
    }
    case kFscSendEvent: {
        if (!platform::globalAtomName(static_cast<platform::Atom>(argument), text, sizeof text)) return 3;
        std::string t = text;
        if (t.size() < 16) return 4;
        // Two fields of 8 hex digits: "0001007B00000005" is control 0x1007B with parameter 5.
        auto control = static_cast<std::uint32_t>(std::strtoul(t.substr(0, 8).c_str(), nullptr, 16));
        auto parameter = static_cast<std::uint32_t>(std::strtoul(t.substr(8, 8).c_str(), nullptr, 16));
        sim_.applyControl(control, parameter);
        return 0;
    }
    default:
        return 5;
    }
}
