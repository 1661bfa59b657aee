/*
 * Turns a profile's tables into TOML text, and can do so for the whole list of built-in profiles,
 * one file per profile. A single pass goes from the top-level keys through layouts, commands and
 * setup entries to the row sets, where a row becomes one inline table. Numeric codes are looked up
 * in name tables on the way. Values equal to an assumed default are mostly left out to keep the
 * text short. The first value that has no written form ends the pass: its reason goes into a
 * shared error string, false travels back up through the callers, and the text made so far stays
 * incomplete.
 */
#include "interface/aircraft/ProfileWriter.h"

#include <charconv>
#include <cmath>
#include <span>

#include "interface/aircraft/ProfileFileNames.h"
#include "interface/aircraft/ProfileRegistry.h"
#include "interface/simlink/SimEvents.h"
#include "interface/simlink/SimVariables.h"
#include "interface/tokens/KRTokens.h"
#include "platform/Files.h"

namespace {

// A dataref as X-Plane spells it, its element in brackets.
std::string datarefText(const DatarefName& d) {
    // A null path gives empty text here, because building a std::string from a null pointer is
    // undefined.
    std::string text = d.path ? d.path : "";
    // A negative index means the dataref is named without an element. Index 0 is a real element
    // and is written, so path "a/b" with index 0 gives a/b[0].
    if (d.index >= 0) text += "[" + std::to_string(d.index) + "]";
    return text;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // A quote or backslash inside the text would end or alter the TOML string, so it gets a
        // backslash in front: a"b becomes "a\"b".
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string hex(std::uint32_t value) {
    char buffer[16];
    // Four digits are the minimum and values above 0xFFFF get eight, so 0x330 is written 0x0330
    // and 0x10000 is written 0x00010000.
    std::snprintf(buffer, sizeof buffer, value > 0xFFFF ? "0x%08X" : "0x%04X", value);
    return buffer;
}

// The shortest text that reads back as exactly `value`.
template <class T>
std::string number(T value) {
    // Whole values are written without a point or exponent, 3.0 as 3. The bound lies just under
    // 2^53, so the cast to long long neither overflows nor loses a digit; larger values take the
    // to_chars path below.
    if (value == std::trunc(value) && std::fabs(value) < 9.0e15) return std::to_string(static_cast<long long>(value));
    char buffer[64];
    // Without a precision argument to_chars picks the shortest digits that read back to the same
    // T, so a float 0.1 stays 0.1 and does not show the digits of its double. It writes no
    // terminating zero, which is why the string is built from the end pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// `key = value` pieces joined into one inline table.
class InlineTable {
public:
    void add(std::string_view key, const std::string& value) {
        // Empty text marks the first piece, which opens the brace; later pieces get a comma. The
        // closing brace is added in str(), so pieces can still be added after a call to it.
        text_ += text_.empty() ? "{ " : ", ";
        text_ += std::string(key) + " = " + value;
    }
    std::string str() const { return text_.empty() ? "{}" : text_ + " }"; }

private:
    std::string text_;
};

// What a dataref, local-variable or input-event row writes, where it differs
// from what the reader assumes.
void addWrite(InlineTable& t, const DatarefWrite& write) {
    // The defaults are on 1, off 0 and scale 1. They have to agree with those of the reader,
    // because a key left out here leaves no trace of the value: on 1, off 0, scale 0.5 adds just
    // scale = 0.5.
    if (write.on != 1) t.add("on", number(write.on));
    if (write.off != 0) t.add("off", number(write.off));
    if (write.scale != 1) t.add("scale", number(write.scale));
}

template <class Table, class T>
std::string wordList(const Table& table, T bits) {
    // The size test in the loop tells the lone bracket from a list that already has a word. Bits
    // without an entry in the table drop out silently, so callers check allNamed first.
    std::string out = "[";
    for (const auto& entry : table)
        if (bits & entry.value) out += std::string(out.size() > 1 ? ", " : "") + quoted(entry.name);
    return out + "]";
}

template <class Table, class T>
bool allNamed(const Table& table, T bits) {
    // Gathers the bits that have a word and looks for one outside them. With words for 0x01, 0x02
    // and 0x04, the value 0x09 leaves 0x08 over and gives false; zero passes with any table.
    T known = 0;
    for (const auto& entry : table) known = static_cast<T>(known | entry.value);
    return (bits & ~known) == 0;
}

// Holds no text of its own: the methods append to or fill the string they are given, and the class
// keeps just a reference to the caller's error string, which must outlive it.
class Writer {
public:
    explicit Writer(std::string& error) : error_(error) {}

    // Replaces what `out` held, then appends. The plain keys have to come before the first [[...]]
    // header, since in TOML a key belongs to the table opened last; moving one below the layouts
    // would make it part of a layout.
    bool profile(const ProfileData& data, std::string& out) {
        out = "# Aircraft profile \"" + std::string(data.name) + "\" (see the README, \"Profile files\").\n";
        out += "name = " + quoted(data.name) + "\n";
        // A null pointer, a zero or false stands for a key that is not set, and the key is then
        // left out.
        if (data.module) out += "module = " + quoted(data.module) + "\n";
        if (data.moduleGeneration) out += "module-generation = " + std::to_string(data.moduleGeneration) + "\n";
        if (data.keysToSimulator) out += "keys-to-simulator = true\n";
        if (!data.titles.empty()) out += "titles = " + names(data.titles) + "\n";
        if (!data.titleSimulators.empty()) {
            out += "title-simulators = [";
            for (std::size_t i = 0; i < data.titleSimulators.size(); ++i) {
                // The list is built straight into `out`, so a simulator without a name returns
                // with the bracket still open. That does no harm as long as callers drop the text
                // on false.
                const char* name = nameOf(std::span(kSimulatorNames), data.titleSimulators[i]);
                if (!name) return fail("a title simulator without a name");
                out += (i ? ", " : "") + quoted(name);
            }
            out += "]\n";
        }
        // A layout holds no code that needs a name, so layout() cannot fail and returns its text
        // directly.
        for (const SimulatorLayout& l : data.layouts) out += layout(l);
        for (const ProfileCommand& c : data.commands) {
            const char* kind = nameOf(std::span(kCommandKindNames), c.kind);
            if (!kind) return fail("a command kind without a name");
            // Number, kind and offset are written even when zero. The two optional keys below must
            // follow at once, while this [[command]] is still the open table.
            out += "\n[[command]]\nnumber = " + hex(c.number) + "\nkind = " + quoted(kind) + "\noffset = " + hex(c.offset) +
                   "\n";
            if (c.addToken) out += "add-token = " + quoted(token_name(c.addToken)) + "\n";
            if (c.divisor != 1) out += "divisor = " + std::to_string(c.divisor) + "\n";
        }
        for (const SetupMinimum& s : data.setup)
            out += "\n[[setup]]\noffset = " + hex(s.offset) + "\nminimum = " + std::to_string(s.minimum) + "\n";
        // A set appends its own header and rows to `out`, and the first one that fails ends the
        // profile.
        for (const RowSet& set : data.sets)
            if (!rowSet(set, out)) return false;
        return true;
    }

private:
    // Returns false so that a caller can write `return fail(...)`. Callers pass the false on at
    // once, so the first reason is the one that remains.
    bool fail(const std::string& reason) {
        error_ = reason;
        return false;
    }

    static std::string names(std::span<const char* const> list) {
        std::string out = "[";
        for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + quoted(list[i]);
        return out + "]";
    }

    static std::string layout(const SimulatorLayout& l) {
        std::string out = "\n[[layout]]\n";
        if (l.generation) out += "generation = " + std::to_string(l.generation) + "\n";
        // Both lists are written even when empty, as [], while the keys below are left out at
        // zero, null or false.
        out += "inputs = " + names(l.inputSets) + "\noutputs = " + names(l.outputSets) + "\n";
        if (l.module) out += "module = " + quoted(l.module) + "\n";
        if (l.moduleOffset) out += "module-offset = " + signedHex(l.moduleOffset) + "\n";
        if (l.dataOffset) out += "data-offset = " + signedHex(l.dataOffset) + "\n";
        if (l.indirect) out += "indirect = true\n";
        if (l.fixedBase) out += "fixed-base = " + hex(l.fixedBase) + "\n";
        if (l.pointerFrom) out += "pointer-from = " + hex(l.pointerFrom) + "\n";
        if (l.pointerTo) out += "pointer-to = " + hex(l.pointerTo) + "\n";
        return out;
    }

    static std::string signedHex(std::int32_t value) {
        // hex() takes an unsigned value and would write -16 as 0xFFFFFFF0, so negative offsets go
        // out in decimal, as -16.
        return value < 0 ? std::to_string(value) : hex(static_cast<std::uint32_t>(value));
    }

    // The mode decides which fields are looked at; those that belong to the other mode are not
    // written. `out` is set on success alone.
    bool offsetAction(const OffsetAction& o, std::string& out) {
        InlineTable t;
        if (o.mode == kModeOperation) {
            const char* operation = nameOf(std::span(kOperationNames), o.operation);
            // The operation has no default to fall back on, so a code without a word has to fail
            // here.
            if (!operation) return fail("offset operation " + std::to_string(o.operation) + " has no name");
            t.add("operation", quoted(operation));
            t.add("address", hex(o.address));
            if (o.size) t.add("size", std::to_string(o.size));
            if (o.operand) t.add("operand", std::to_string(o.operand));
        } else if (o.mode == kModeStepping) {
            // The name is looked up even when the type is the default and will be left out, so an
            // unknown type is refused instead of vanishing from the file.
            const char* type = nameOf(std::span(kStepTypeNames), o.valueType);
            if (!type) return fail("step value type " + std::to_string(o.valueType) + " has no name");
            t.add("read", hex(o.readAddress));
            t.add("write", hex(o.writeAddress));
            if (o.size) t.add("size", std::to_string(o.size));
            if (o.valueType != kStepInteger32) t.add("type", quoted(type));
            if (o.step != 0) t.add("step", number(o.step));
            if (o.minimum != 0) t.add("minimum", number(o.minimum));
            if (o.maximum != 0) t.add("maximum", number(o.maximum));
            if (o.wrap) t.add("wrap", "true");
        } else {
            return fail("offset mode " + std::to_string(o.mode) + " cannot be written");
        }
        out = t.str();
        return true;
    }

    // Makes one inline table: the token, a position when not zero, then the keys of the one action
    // that actionKind selects. Fields belonging to other kinds are ignored even when filled. Used
    // for a set's own rows and for the replacement rows of a copy.
    bool inputRow(const InputRow& row, std::string& out) {
        InlineTable t;
        t.add("token", quoted(token_name(row.token)));
        if (row.position) t.add("position", std::to_string(row.position));
        std::string action;
        switch (row.actionKind) {
        case kActionSimEvent: {
            // A negative index means the number is not in the table of named events. From
            // kFirstAddOnEvent upward such a number can still be written, as # and its decimal
            // digits; a lower one has no written form and fails.
            const int event = findSimEvent(row.event.controlNumber);
            if (event >= 0)
                t.add("event", quoted(kSimEvents[event].name));
            else if (row.event.controlNumber >= kFirstAddOnEvent)
                t.add("event", quoted("#" + std::to_string(row.event.controlNumber)));
            else
                return fail("simulator event " + std::to_string(row.event.controlNumber) + " has no name");
            // The parameters stand in for the one parameter: the engine sends only them.
            if (row.event.eventParameter && !row.event.parameterCount)
                t.add("parameter", std::to_string(row.event.eventParameter));
            // The count is checked before the loop below uses it to index the parameters, so a
            // count beyond the limit is refused before it can read past them.
            if (row.event.parameterCount > kMaxEventParameters)
                return fail(std::to_string(row.event.parameterCount) + " event parameters cannot be written");
            if (row.event.parameterCount) {
                std::string list = "[";
                for (int i = 0; i < row.event.parameterCount; ++i)
                    list += (i ? ", " : "") + std::to_string(row.event.parameters[i]);
                t.add("parameters", list + "]");
            }
            break;
        }
        case kActionFSUIPC:
        case kActionSimMemory:
            // Both kinds share the same inner table; the key alone, fsuipc or memory, tells them
            // apart.
            if (!offsetAction(row.offset, action)) return false;
            t.add(row.actionKind == kActionFSUIPC ? "fsuipc" : "memory", action);
            break;
        case kActionKeystroke: {
            const std::uint32_t key = row.keystroke.virtualKey;
            // Windows virtual key codes of letters and digits equal their ASCII codes, so 0x41 is
            // written as the string "A". Other keys become a bare number, 0x70 as 0x0070. The
            // quotes matter for digits: "5" is the key with code 0x35, not the number 5.
            const bool letterOrDigit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
            t.add("keystroke", letterOrDigit ? quoted(std::string(1, static_cast<char>(key))) : hex(key));
            // Has to come before wordList, which would drop a modifier bit that has no word.
            if (!allNamed(std::span(kModifierNames), row.keystroke.modifiers))
                return fail("keystroke modifiers " + hex(row.keystroke.modifiers) + " have no names");
            if (row.keystroke.modifiers) t.add("modifiers", wordList(std::span(kModifierNames), row.keystroke.modifiers));
            break;
        }
        case kActionProfile:
            t.add("command", hex(row.profile.number));
            if (row.profile.value) t.add("value", std::to_string(row.profile.value));
            if (row.profile.text) t.add("text", quoted(row.profile.text));
            break;
        case kActionModule:
            t.add("module", quoted(row.variableName ? row.variableName : ""));
            break;
        case kActionCommand:
            t.add("xplane-command", quoted(row.command ? row.command : ""));
            break;
        case kActionDataref:
            t.add("dataref", quoted(datarefText(row.dataref)));
            addWrite(t, row.write);
            break;
        case kActionLocalVariable:
            t.add("lvar", quoted(row.localVariable ? row.localVariable : ""));
            addWrite(t, row.write);
            break;
        case kActionInputEvent:
            t.add("input-event", quoted("B:" + std::string(row.inputEvent ? row.inputEvent : "")));
            addWrite(t, row.write);
            break;
        default:
            // A kind without a case above is refused, so a newly added action kind fails here
            // until it gets its own key.
            return fail("input action kind " + std::to_string(row.actionKind) + " cannot be written");
        }
        out = t.str();
        return true;
    }

    // Makes one inline table: the token, where the value comes from, then the options that are
    // set. The source kind decides whether `address` is a variable number to look up or an offset
    // to write in hex.
    bool outputRow(const OutputRow& row, std::string& out) {
        InlineTable t;
        t.add("token", quoted(token_name(row.token)));
        switch (row.sourceKind) {
        case kSourceSimVariable: {
            const SimVariable* v = LookupSimVariable(row.address);
            // The address is a number that means nothing to a person editing the file, so a
            // variable without a table entry is refused rather than written as digits.
            if (!v) return fail("simulator variable " + std::to_string(row.address) + " has no name");
            t.add("variable", quoted(v->name));
            break;
        }
        case kSourceFSUIPC: t.add("fsuipc", hex(row.address)); break;
        case kSourceSimMemory: t.add("memory", hex(row.address)); break;
        case kSourceDataref:
            t.add("dataref", quoted(datarefText(row.dataref)));
            if (row.dataref.rate) t.add("rate", std::to_string(row.dataref.rate));
            break;
        case kSourceLocalVariable:
            t.add("lvar", quoted("L:" + std::string(row.localVariable ? row.localVariable : "")));
            break;
        case kSourceInputEvent:
            t.add("input-event", quoted("B:" + std::string(row.inputEvent ? row.inputEvent : "")));
            break;
        // This kind adds no source key, so in the file it is the absence of one that marks it.
        case kSourceProfile: break;
        case kSourceLocal:
        case kSourceLocalBytes: t.add("source", quoted(nameOf(std::span(kSourceNames), row.sourceKind))); break;
        default: return fail("output source kind " + std::to_string(row.sourceKind) + " cannot be written");
        }
        // One field that is not zero is enough to write the three together, so a zero among them
        // is visible: block 0, offset 4, length 2 gives block = { number = 0, offset = 4, length =
        // 2 }.
        if (row.local.block || row.local.offset || row.local.length) {
            InlineTable b;
            b.add("number", std::to_string(row.local.block));
            b.add("offset", std::to_string(row.local.offset));
            b.add("length", std::to_string(row.local.length));
            t.add("block", b.str());
        }
        // The same order as for modifiers: first make sure each set bit has a word, then list the
        // words.
        if (!allNamed(std::span(kFlagNames), row.flags)) return fail("output flags " + hex(row.flags) + " have no names");
        if (row.flags) t.add("flags", wordList(std::span(kFlagNames), row.flags));
        if (row.size) t.add("size", std::to_string(row.size));
        if (row.parameter != 0) t.add("parameter", number(row.parameter));
        out = t.str();
        return true;
    }

    bool rule(const OutputRule& r, std::string& out) {
        InlineTable t;
        t.add("on", quoted(token_name(r.on)));
        const char* kind = nameOf(std::span(kRuleKindNames), r.kind);
        // Looked up even for Always, which is not written below, so that a condition code outside
        // the table fails instead of being lost.
        const char* when = nameOf(std::span(kRuleWhenNames), r.when);
        if (!kind || !when) return fail("a rule kind or condition without a name");
        t.add("kind", quoted(kind));
        if (r.from) t.add("from", quoted(token_name(r.from)));
        if (r.to) t.add("to", quoted(token_name(r.to)));
        if (r.a != 0) t.add("a", number(r.a));
        if (r.b != 0) t.add("b", number(r.b));
        if (r.when != RuleWhen::Always) t.add("when", quoted(when));
        if (r.whenToken) t.add("when-token", quoted(token_name(r.whenToken)));
        if (r.whenValue != 0) t.add("when-value", number(r.whenValue));
        if (r.onlyKnown) t.add("only-known", "true");
        // The text is required for this kind and goes out as it stands, without being compiled
        // here. For other kinds the field is ignored.
        if (r.kind == RuleKind::Expression) {
            if (!r.expression) return fail("an expression rule without its text");
            t.add("expression", quoted(r.expression));
        }
        out = t.str();
        return true;
    }

    // Shared by the three row lists of a set: writeRow fills one line or returns false with the
    // reason already stored. An empty list leaves its key out. The comma after the last row is
    // allowed in a TOML array.
    template <class Row, class WriteRow>
    bool rows(std::string_view key, std::span<const Row> list, WriteRow writeRow, std::string& out) {
        if (list.empty()) return true;
        out += std::string(key) + " = [\n";
        for (const Row& row : list) {
            std::string line;
            if (!writeRow(row, line)) return false;
            out += "    " + line + ",\n";
        }
        out += "]\n";
        return true;
    }

    bool rowSet(const RowSet& set, std::string& out) {
        out += "\n[[set]]\nname = " + quoted(set.name) + "\n";
        if (set.copy.of) {
            InlineTable c;
            c.add("of", quoted(set.copy.of));
            c.add("from-prefix", quoted(set.copy.fromPrefix));
            c.add("to-prefix", quoted(set.copy.toPrefix));
            if (set.copy.shift) c.add("shift", std::to_string(set.copy.shift));
            if (!set.copy.replacing.empty()) {
                // The replacement rows are joined on one line, unlike the lists written by rows(),
                // because they sit inside the inline table of the copy.
                std::string list = "[";
                for (const InputRow& row : set.copy.replacing) {
                    std::string line;
                    if (!inputRow(row, line)) return false;
                    list += (list.size() > 1 ? ", " : "") + line;
                }
                c.add("replacing", list + "]");
            }
            out += "copy = " + c.str() + "\n";
        }
        // The && chain keeps the order inputs, outputs, rules and stops at the first list that
        // fails, so its reason is not overwritten by a later one.
        return rows("inputs", set.inputs, [&](const InputRow& r, std::string& l) { return inputRow(r, l); }, out) &&
               rows("outputs", set.outputs, [&](const OutputRow& r, std::string& l) { return outputRow(r, l); }, out) &&
               rows("rules", set.rules, [&](const OutputRule& r, std::string& l) { return rule(r, l); }, out);
    }

    std::string& error_;
};

}  // namespace

bool ProfileWriter::write(const ProfileData& data, std::string& text, std::string& error) {
    Writer writer(error);
    if (writer.profile(data, text)) return true;
    // Puts the profile's name in front of the reason, since the inner messages tell which code
    // failed but not in which profile.
    error = std::string(data.name) + ": " + error;
    return false;
}

bool ProfileWriter::writeBuiltIns(const std::string& folder, std::string& error) {
    if (!platform::createFolder(folder.c_str())) {
        error = folder + ": the folder cannot be made";
        return false;
    }
    for (const ProfileKind& kind : profileKinds()) {
        // A kind with a driver is more than its data, so a file made from the data would not
        // describe it fully.
        if (kind.driver) continue;
        std::string text;
        // `error` already names the profile here, so it is passed on unchanged. Files written for
        // earlier kinds stay in the folder.
        if (!write(*kind.data, text, error)) return false;
        const std::string path = platform::joinPath(folder, std::string(kind.name()) + ".toml");
        if (!platform::writeFileDurably(path.c_str(), text)) {
            error = path + ": cannot be written";
            return false;
        }
    }
    return true;
}
