#pragma once
// The emulated simulator's state: the aircraft title, whether a flight runs,
// the simulator variables (those of the variable table and any other that a
// client or a person sets), a small autopilot that answers the mapped events,
// FSUIPC's offset memory and what the in-simulator module keeps.
//
// All of it lives on the emulator's main thread; `say` may be called from any.
#include <array>
#include <cstdint>
#include <map>
#include <string>

class EmulatedSimulator {
public:
    // Prepar3d64 is Prepar3D v4 and later; Msfs2020 and Msfs2024 are Microsoft
    // Flight Simulator 2020 and 2024, whose main window has a class of its own.
    enum class Kind { Fs9, Fsx, Prepar3d, Prepar3d64, Msfs2020, Msfs2024 };
    static constexpr std::size_t kOffsetSpace = 0x10000;

    explicit EmulatedSimulator(Kind kind);

    Kind kind() const { return kind_; }
    const char* windowTitle() const;
    // "AceApp" for Microsoft Flight Simulator, else "FS98MAIN".
    const char* windowClass() const;
    // FSUIPC's simulator number: 7 FS2004, 8 FSX, 10 Prepar3D, 12 Prepar3D 64-bit
    // (the Microsoft Flight Simulators are given 12 too).
    std::uint32_t fsuipcSimulator() const;
    // The application's major version SimConnect reports.
    std::uint32_t majorVersion() const;

    // Variables by name, letter case and surrounding blanks ignored.
    bool hasVariable(const std::string& name) const;
    double variable(const std::string& name) const;
    void setVariable(const std::string& name, double value);
    static std::string key(const std::string& name);

    // Local variables (SimConnect's "L:NAME"), by name without "L:", letter
    // case and surrounding blanks ignored. Only those set here exist: a client
    // naming another is refused as the simulator refuses an unknown name.
    bool hasLocalVariable(const std::string& name) const;
    double localVariable(const std::string& name) const;
    void setLocalVariable(const std::string& name, double value);

    // The aircraft's input events ("B:NAME" in profiles), by name without
    // "B:", letter case and surrounding blanks ignored; only those set here
    // exist. Each has a 64-bit hash, the emulator's own (clients take it from
    // the list and never compute it).
    bool hasInputEvent(const std::string& name) const;
    double inputEvent(const std::string& name) const;
    void setInputEvent(const std::string& name, double value);
    const std::map<std::string, double>& inputEvents() const { return inputEvents_; }
    static std::uint64_t inputEventHash(const std::string& name);

    std::string title = "Kestrova Test Aircraft";
    bool running = true;

    // Applies a simulator event by its SimConnect name ("#<number>" names a
    // control number); prints "event NAME DATA". False for an unknown event.
    bool applyEvent(const std::string& name, std::uint32_t data);
    bool applyControl(std::uint32_t controlNumber, std::uint32_t data);
    // An event with five parameters (TransmitClientEvent_EX1): printed as
    // "event NAME A B C D E" and kept in `lastEvent` without "event ".
    void applyEventParameters(const std::string& name, const std::uint32_t (&data)[5]);
    std::string lastEvent;

    // FSUIPC offsets (little-endian, like the simulator's memory).
    std::array<std::uint8_t, kOffsetSpace + 8> offsets{};
    void putOffset(std::uint32_t offset, std::uint32_t size, std::uint32_t value);
    std::uint32_t offset(std::uint32_t offset, std::uint32_t size) const;
    // Keeps the local time in 0x0238..0x023A.
    void tickClock();

    // Variables that the module channel writes: numbered and named.
    std::map<std::uint32_t, double> moduleNumbers;
    std::map<std::string, double> moduleNames;

    // Requests served on the simulator's own thread since the start, by kind: what
    // a client costs the simulator's frames ("counts" prints them).
    std::uint64_t fsuipcRequests = 0;
    std::uint64_t fsconnectRequests = 0;
    std::uint64_t moduleRequests = 0;

    // One line to standard output (whole, flushed), from any thread.
    static void say(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(gnu_printf, 1, 2)))
#endif
        ;
    // With stamps on, every line starts with the steady clock's reading in seconds
    // ("12345.678901 event AP_MASTER 0"), so that another program on this machine
    // can time what it sees against its own clock.
    static void stampLines(bool on);
    static bool stamping();
    // The steady clock in microseconds: the stamps' clock.
    static std::uint64_t clockMicros();
    // As say, stamped with `micros` (from clockMicros, or a client's call stamp)
    // instead of the moment of writing.
    static void sayAt(std::uint64_t micros, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(gnu_printf, 2, 3)))
#endif
        ;

private:
    void toggle(const char* name);
    void step(const char* name, double by, double low, double high, bool wrap);

    Kind kind_;
    std::map<std::string, double> variables_;
    std::map<std::string, double> localVariables_;
    std::map<std::string, double> inputEvents_;
};
