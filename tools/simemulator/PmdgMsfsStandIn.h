#pragma once
// The PMDG 737 for Flight Simulator 2020/2024 inside the simulator, as its SDK
// shows it to clients: client-data areas "PMDG_NG3_Data" (916 bytes),
// "PMDG_NG3_CDU_0" and "_1" (1009 bytes each: 24 columns of 14 cells of symbol,
// colour and flags, column by column, then the power byte) and the control area
// "PMDG_NG3_Control", whose control it takes (prints "ng3 control EVENT
// PARAMETER") and clears, unless it holds controls. It broadcasts only what its
// options file lets it: the file lies in the package's work folder below
// LOCALAPPDATA, as Flight Simulator 2020 from the Microsoft Store keeps it.
//
// Commands (after "ng3"):
//   options DATA CDU0 CDU1            writes the options file's three [SDK] keys (1 or 0)
//   data OFFSET HEXBYTES              writes the data area
//   cdu S ROW COLUMN COLOUR FLAGS TEXT  writes TEXT into CDU S (0, 1) from (COLUMN, ROW);
//                                     COLOUR and FLAGS as the SDK numbers them, \xNN a byte
//   power S 0|1                       the CDU's power byte
//   hold | take                       stops / goes on taking controls
#include <cstdint>
#include <string>

#include "tools/simemulator/SimConnectServer.h"

class PmdgMsfsStandIn {
public:
    static constexpr const char* kDataArea = "PMDG_NG3_Data";
    static constexpr const char* kControlArea = "PMDG_NG3_Control";

    explicit PmdgMsfsStandIn(SimConnectServer& server) : server_(server) {}

    // One command (the words after "ng3"); prints what it did or "error: ...".
    void run(const std::string& arguments);
    // A client set the control area: the control is taken unless controls are
    // held. Call before the change goes to the clients.
    void controlSet();

private:
    bool take();
    std::string optionsPath() const;
    // Whether the options file has `key` at 1.
    bool keyOn(const char* key) const;
    void writeCells(int screen, int row, int column, int colour, int flags, const std::string& text);

    SimConnectServer& server_;
    bool holding_ = false;
};
