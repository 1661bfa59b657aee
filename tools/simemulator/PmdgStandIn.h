#pragma once
// The PMDG add-ons inside the simulator: the 737 NGX's "pmdg_737ngx.dll" and
// the 777X's "pmdg_777x.dll" as modules of the emulator's process
// (AddonModule), each laid out like a build KRInterface reads (the pointer it
// checks, the CDU objects with their state bytes, item count, message flag and
// 64 display items of 56 bytes). The NGX also has its control area: the
// stand-in takes each control set in "PMDG_NGX_Control" (prints "ngx control
// EVENT PARAMETER") and clears the event, as the add-on does, unless it holds
// controls. The data areas ("PMDG_NGX_Data", "PMDG_777X_Data") are written with
// "clientdata".
//
// Commands (after "ngx" or "p777"):
//   load [other]                       the module (other: a build whose pointer does not match)
//   unload
//   item S K ROW SUBLINE PLACEMENT COLUMN COLOUR STYLE [FONT] TEXT
//                                      sets item K (0..63) of CDU S (1..2, 777X 1..3); STYLE
//                                      in hex; the 777X's items take the data font before
//                                      the text; TEXT is the rest of the line, \xNN a byte
//   count S N | state S A B | flag S F  the CDU's item count, state bytes, message flag
//   hold | take                        (NGX) stops / goes on taking controls
#include <cstdint>
#include <string>

#include "tools/simemulator/AddonModule.h"
#include "tools/simemulator/SimConnectServer.h"

class PmdgStandIn {
public:
    // Where a model keeps its objects in the stand-in's image.
    struct Model {
        const char* command;  // "ngx", "p777"
        const char* moduleName;
        std::uint32_t imageSize;
        std::uint32_t pointerAt, expected;  // the pointer the profile checks and what it holds
        bool throughManager;                // NGX: the pointer leads to the manager, which holds the CDUs
        int cdus;
        std::uint32_t cduObjects[3];
        std::uint32_t stateA, stateB, items, itemCount, messageFlag;
        bool hasFonts;
        const char* optionFile;  // below the simulator's folder
    };
    static const Model kNgx;
    static const Model k777x;

    // The module's file goes into `folder` (the simulator's own folder); the
    // control area is `server`'s.
    PmdgStandIn(const Model& model, std::string folder, SimConnectServer& server)
        : model_(model), folder_(std::move(folder)), server_(server) {}

    // One command (the words after the model's command); prints what it did or "error: ...".
    void run(const std::string& arguments);

    bool load(bool matchingBuild = true);
    void unload() { module_.unload(); }
    bool setItem(int screen, int index, std::int32_t row, std::int32_t subLine, std::int32_t placement,
                 std::int32_t column, std::int32_t colour, std::uint32_t style, std::int32_t font,
                 const std::string& text);
    const AddonModule& module() const { return module_; }

    // A client set the NGX's control area: the control is taken unless controls
    // are held. Call before the change goes to the clients.
    void controlSet();
    // Takes the control in the area, if any: prints it and clears its event.
    bool take();
    // The add-on's option file: EnableDataBroadcast written as `value`, or, with
    // nullptr, as the installed add-on has it (1) when there is no file yet.
    // Prints the setting the file holds afterwards.
    void writeOptions(const char* value);

    static constexpr const char* kControlArea = "PMDG_NGX_Control";

private:
    const Model& model_;
    std::string folder_;
    SimConnectServer& server_;
    AddonModule module_;
    bool holding_ = false;
    std::uint32_t lastEvent_ = 0, lastParameter_ = 0;
};
