#pragma once
// The PMDG 737 NGX inside the simulator: its "pmdg_737ngx.dll" as a module of
// the emulator's process (AddonModule), laid out like the SP1C build (the CDU
// manager pointer, the manager, two CDU objects with their state bytes, item
// count, message flag and 64 display items of 56 bytes), and its control area:
// the stand-in takes each control set in "PMDG_NGX_Control" (prints "ngx control
// EVENT PARAMETER") and clears the event, as the add-on does, unless it holds
// controls. The data area "PMDG_NGX_Data" is written with "clientdata".
//
// Commands (after "ngx"):
//   load [other]                       the module (other: a build whose pointer does not match)
//   unload
//   item S K ROW SUBLINE PLACEMENT COLUMN COLOUR STYLE TEXT
//                                      sets item K (0..63) of CDU S (1 or 2); TEXT is the
//                                      rest of the line (leading spaces kept); \xNN a byte
//   count S N | state S A B | flag S F  the CDU's item count, state bytes, message flag
//   hold | take                        stops / goes on taking controls (take also takes a held one)
#include <cstdint>
#include <string>

#include "tools/simemulator/AddonModule.h"
#include "tools/simemulator/SimConnectServer.h"

class NgxStandIn {
public:
    // The module's file goes into `folder` (the simulator's own folder); the
    // control area is `server`'s.
    NgxStandIn(std::string folder, SimConnectServer& server) : folder_(std::move(folder)), server_(server) {}

    // One command (the words after "ngx"); prints what it did or "error: ...".
    void run(const std::string& arguments);

    bool load(bool matchingBuild = true);
    void unload() { module_.unload(); }
    bool setItem(int screen, int index, std::int32_t row, std::int32_t subLine, std::int32_t placement,
                 std::int32_t column, std::int32_t colour, std::uint32_t style, const std::string& text);
    const AddonModule& module() const { return module_; }

    // A client set the control area: the control is taken unless controls are
    // held. Call before the change goes to the clients.
    void controlSet();
    // Takes the control in the area, if any: prints it and clears its event.
    bool take();

    static constexpr const char* kControlArea = "PMDG_NGX_Control";
    // Where the stand-in keeps the add-on's objects in its image.
    static constexpr std::uint32_t kPointerAt = 0x2B022, kExpected = 0x3C8050, kManager = 0x3C9000;
    static constexpr std::uint32_t kCdus[2] = {0x3CA000, 0x3CC000};
    static constexpr std::uint32_t kImageSize = 0x3CE000;

private:
    std::string folder_;
    AddonModule module_;
    SimConnectServer& server_;
    bool holding_ = false;
};
