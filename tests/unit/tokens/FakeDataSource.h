/*
 * Stands in for the simulator in token tests: reads are served from maps the test fills, and
 * actions are turned into text lines in calls. A test sets memory, grouped, variables or blocks
 * first, runs the code under test, then compares calls and memory. Only WriteSource changes what a
 * later read returns; the other writes, events and commands are just recorded. ReadBlock and
 * ReadSimVariable leave no line in calls.
 */
#pragma once
// A data source for tests: simulator-side memory as 32-bit cells per (kind,
// address), grouped FSUIPC bytes per row, simulator variables, and a log of every
// call in the order it was made.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interface/tokens/DataBlocks.h"
#include "interface/tokens/DataSource.h"

class FakeDataSource : public DataSource {
public:
    // Cells are found by exact address and do not overlap: a write to address 2 is not seen in a
    // read of address 0, whatever its size.
    std::map<std::pair<int, std::uint32_t>, std::uint32_t> memory;
    std::map<int, std::vector<std::uint8_t>> grouped;  // row index -> bytes
    std::map<std::uint32_t, double> variables;
    DataBlocks blocks;  // what rows of kind 8 and 9 read
    std::vector<std::string> calls;
    int writeResult = 1;
    int eventResult = 1;
    int exchangeResult = 0;

    std::uint32_t cell(int kind, std::uint32_t address) const {
        auto it = memory.find({kind, address});
        // An unset cell reads as 0 and is not added to the map.
        return it == memory.end() ? 0 : it->second;
    }

    int ReadSource(int kind, std::uint32_t address, std::uint8_t* destination, std::uint32_t size) override {
        calls.push_back("read " + std::to_string(kind) + " " + std::to_string(address) + " " + std::to_string(size));
        const std::uint32_t v = cell(kind, address);
        // Lowest byte first: 0x11223344 read with size 2 gives 0x44, 0x33. The size must not
        // exceed 4, as a 32-bit value cannot be shifted by 32 or more.
        for (std::uint32_t i = 0; i < size; ++i) destination[i] = static_cast<std::uint8_t>(v >> (8 * i));
        return 1;
    }

    int WriteSource(int kind, std::uint32_t address, const std::uint8_t* source, std::uint32_t size) override {
        // Starts from the old value so that a narrow write keeps the other bytes: 0x05 written
        // with size 1 over 0x0100 gives 0x0105.
        std::uint32_t v = cell(kind, address);
        for (std::uint32_t i = 0; i < size; ++i) {
            // The byte is cleared first, since the OR below could only set bits.
            v &= ~(0xFFu << (8 * i));
            v |= static_cast<std::uint32_t>(source[i]) << (8 * i);
        }
        memory[{kind, address}] = v;
        // Logs the whole merged cell in decimal, not just the bytes written; the example above
        // ends in "1 = 261".
        calls.push_back("write " + std::to_string(kind) + " " + std::to_string(address) + " " + std::to_string(size) +
                        " = " + std::to_string(v));
        return writeResult;
    }

    std::span<const std::uint8_t> ReadBlock(const BlockBytes& where) override { return blocks.bytes(where); }

    int ReadGroupedOffset(int row, std::uint8_t* destination, std::uint32_t size) override {
        // Logged before the lookup, so a read of a row without bytes also leaves its line.
        calls.push_back("grouped " + std::to_string(row) + " " + std::to_string(size));
        auto it = grouped.find(row);
        if (it == grouped.end()) return 0;
        // Stops at the shorter of the two lengths; the rest of the destination keeps what it held.
        for (std::uint32_t i = 0; i < size && i < it->second.size(); ++i) destination[i] = it->second[i];
        return 1;
    }

    int ReadSimVariable(std::uint32_t number, double* value) override {
        auto it = variables.find(number);
        // An unset variable fails and leaves the caller's value untouched, unlike an unset cell.
        if (it == variables.end()) return 0;
        *value = it->second;
        return 1;
    }

    int TransmitEvent(std::uint32_t controlNumber, std::int32_t parameter) override {
        calls.push_back("event " + std::to_string(controlNumber) + " " + std::to_string(parameter));
        return eventResult;
    }

    int SendKeystroke(std::uint32_t modifiers, std::int8_t virtualKey) override {
        calls.push_back("key " + std::to_string(modifiers) + " " + std::to_string(virtualKey));
        return 1;
    }

    int WriteModuleVariable(const char* name, double value) override {
        // std::to_string writes six decimals, so 0.5 is expected as "0.500000".
        calls.push_back(std::string("module ") + name + " " + std::to_string(value));
        return 1;
    }

    // The bytes are joined lowest first for the log: 0x34, 0x12 is logged as 4660.
    int QueueFSUIPCWrite(std::uint32_t offset, const std::uint8_t* source, std::uint32_t size) override {
        std::uint32_t v = 0;
        for (std::uint32_t i = 0; i < size; ++i) v |= static_cast<std::uint32_t>(source[i]) << (8 * i);
        calls.push_back("queue " + std::to_string(offset) + " " + std::to_string(size) + " = " + std::to_string(v));
        return 1;
    }

    int ExchangeFSUIPC() override {
        calls.push_back("exchange");
        return exchangeResult;
    }

    int RunCommand(const char* path) override {
        calls.push_back(std::string("command ") + path);
        return eventResult;
    }

    int WriteDataref(const DatarefName& name, float value) override {
        // The index is logged even when negative, as in "[-1]".
        calls.push_back(std::string("dataref ") + name.path + "[" + std::to_string(name.index) + "] = " +
                        std::to_string(value));
        return writeResult;
    }

    int WriteLocalVariable(const char* name, double value) override {
        calls.push_back(std::string("lvar ") + name + " = " + std::to_string(value));
        return writeResult;
    }

    int SetInputEvent(const char* name, double value) override {
        calls.push_back(std::string("input-event ") + name + " = " + std::to_string(value));
        return writeResult;
    }

    int TransmitEventParameters(const EventAction& event) override {
        std::string call = "event " + std::to_string(event.controlNumber);
        // Parameters are unsigned here: -1 shows as 4294967295, where TransmitEvent logs "-1".
        for (std::uint32_t p : event.parameters) call += " " + std::to_string(p);
        calls.push_back(call);
        return eventResult;
    }

    // Returns at once, so waits cost a test no time.
    void Wait(std::uint32_t ms) override { calls.push_back("wait " + std::to_string(ms)); }

    void TraceMark(std::uint8_t n) override { calls.push_back("mark " + std::to_string(n)); }
};
