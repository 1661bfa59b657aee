#pragma once
// What output decoding and input actions need from the simulator side. The
// simulator link implements it; tests implement it with fakes. Decoding and
// actions themselves (OutputDecoding.h, InputActions.h) are plain functions over
// this interface and know nothing of SimConnect, FSUIPC or the module channel.
//
// Every byte count passed in by those functions is 0 to 4 and every buffer they
// pass holds at least that many bytes. Results follow the program's rule: 1 (or
// an interface's own success value) for done, 0 for failure or nothing done.
#include <cstdint>
#include <span>

#include "interface/tokens/MapRows.h"

class DataSource {
public:
    virtual ~DataSource() = default;

    // Reads `size` bytes of source kind 3 (FSUIPC offset `address`, one exchange)
    // or 5 (simulator memory, `address` an address code) into `destination`.
    // Bytes that cannot be read are left as they were (the callers zero them).
    virtual int ReadSource(int kind, std::uint32_t address, std::uint8_t* destination, std::uint32_t size) = 0;
    // Writes `size` bytes of kind 3 or 5; the result of the write.
    virtual int WriteSource(int kind, std::uint32_t address, const std::uint8_t* source, std::uint32_t size) = 0;

    // Output row `row` of source kind 3: its `size` bytes from this cycle's
    // grouped FSUIPC read; 0 and nothing copied when its offset was not grouped.
    virtual int ReadGroupedOffset(int row, std::uint8_t* destination, std::uint32_t size) = 0;
    // The profile's bytes that an output row of kind 8 or 9 names; empty when
    // there are none (no profile's blocks handed over, or outside them).
    virtual std::span<const std::uint8_t> ReadBlock(const BlockBytes&) { return {}; }
    // A simulator variable by number as a 64-bit float (the FSConnect path);
    // 0 when it cannot be read.
    virtual int ReadSimVariable(std::uint32_t number, double* value) = 0;

    // A simulator control with its parameter.
    virtual int TransmitEvent(std::uint32_t controlNumber, std::int32_t parameter) = 0;
    // One keystroke: modifier bits of KeystrokeAction, then the key.
    virtual int SendKeystroke(std::uint32_t modifiers, std::int8_t virtualKey) = 0;
    // Writes a gauge variable through the in-simulator module channel.
    virtual int WriteModuleVariable(const char* name, double value) = 0;

    // The FSUIPC primitives of the pulse operation, which goes through FSUIPC
    // whatever the row's kind: queue one write, run one exchange.
    virtual int QueueFSUIPCWrite(std::uint32_t offset, const std::uint8_t* source, std::uint32_t size) = 0;
    virtual int ExchangeFSUIPC() = 0;
    // Blocks the calling thread for `ms` milliseconds (the pulse's pauses).
    virtual void Wait(std::uint32_t ms) = 0;

    // X-Plane: runs the command at `path` once; sets dataref `name` to `value`.
    // Other simulators have neither: nothing done.
    virtual int RunCommand(const char* path) { return 0; }
    virtual int WriteDataref(const DatarefName& name, float value) { return 0; }
    // The 64-bit SimConnect simulators: sets local variable `name` (without
    // "L:"); sends an event with its parameters (EventAction::parameters).
    // Other simulators have neither: nothing done.
    virtual int WriteLocalVariable(const char* name, double value) { return 0; }
    virtual int TransmitEventParameters(const EventAction& event) { return 0; }
    // Flight Simulator 2020/2024: sets the aircraft's input event `name`
    // (without "B:"). Other simulators have none: nothing done.
    virtual int SetInputEvent(const char* name, double value) { return 0; }

    // A step number for the crash-dump trace ring; the link forwards it.
    virtual void TraceMark(std::uint8_t) {}
};
