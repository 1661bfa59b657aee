#pragma once
// The PMDG 737 and 777 for Flight Simulator 2020/2024 inside the simulator, as
// their SDK shows them to clients: client-data areas "PMDG_NG3_Data" (916
// bytes; the 777's "PMDG_777X_Data", 684), "PMDG_NG3_CDU_0" and "_1" (the
// 777's "PMDG_777X_CDU_0" to "_2"; 1009 bytes each: 24 columns of 14 cells of
// symbol, colour and flags, column by column, then the power byte) and the
// control area ("PMDG_NG3_Control", "PMDG_777X_Control"), whose control it
// takes (prints "ng3 control EVENT PARAMETER") and clears, unless it holds
// controls. It broadcasts only what its options file lets it: the file lies in
// the package's work folder below LOCALAPPDATA, as Flight Simulator 2020 from
// the Microsoft Store keeps it.
//
// Commands (after "ng3", the 777's after "b777"):
//   options DATA CDU0 CDU1 [CDU2]     writes the options file's [SDK] keys (1 or 0)
//   data OFFSET HEXBYTES              writes the data area
//   cdu S ROW COLUMN COLOUR FLAGS TEXT  writes TEXT into CDU S (0, 1, the 777's 2) from
//                                     (COLUMN, ROW); COLOUR and FLAGS as the SDK numbers
//                                     them, \xNN a byte
//   power S 0|1                       the CDU's power byte
//   hold | take                       stops / goes on taking controls
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/simemulator/SimConnectServer.h"

class PmdgMsfsStandIn {
public:
    struct Model {
        const char* command;     // "ng3", "b777"
        const char* areaPrefix;  // "PMDG_NG3_"
        std::size_t dataBytes;
        int cdus;
        const char* package;      // the package folder
        const char* optionsFile;  // in its work folder
    };
    static const Model kNg3;
    static const Model k777;

    PmdgMsfsStandIn(const Model& model, SimConnectServer& server) : model_(model), server_(server) {}
    // The control area's name, which the server reports to controlSet.
    std::string controlArea() const { return std::string(model_.areaPrefix) + "Control"; }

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

    std::string dataArea() const { return std::string(model_.areaPrefix) + "Data"; }
    std::string screenArea(int screen) const { return model_.areaPrefix + ("CDU_" + std::to_string(screen)); }

    const Model& model_;
    SimConnectServer& server_;
    bool holding_ = false;
};
