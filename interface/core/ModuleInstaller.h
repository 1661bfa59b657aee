#pragma once
// Preparing the simulators for the in-simulator module: the module file in the
// simulator's "Modules" folder, kept up to date, and the module's entry in the
// simulator's add-on list "dll.xml" in the user's roaming application data,
// added once. The shipped files lie in "Modules" below the current directory
// (the installation folder): the module "KRInterface.dll", the add-on list
// template "dll.xml" and "FSConnect.dll" for Flight Simulator 2004.
//
// The in-simulator module is not built with this program. When it is not
// shipped, nothing is copied (the log says so), and the add-on list gets no
// entry unless the simulator already has the module.
#include <cstdint>
#include <string>

#include "interface/base/Settings.h"
#include "platform/SystemInfo.h"

// True when `shipped` is to replace `installed`: newer in the first of major,
// minor and build that differs. The revision is not compared.
bool moduleIsNewer(const platform::ProgramVersion& shipped, const platform::ProgramVersion& installed);

class ModuleInstaller {
public:
    // For FSX, Prepar3D or Prepar3D v2 (log tag "Config"): updates the module
    // file, then, unless the simulator's DLLXML is "YES", makes sure the add-on
    // list names the module and writes DLLXML = "YES". Returns 1 when that
    // add-on list step completed (the user must restart the simulator), 0
    // otherwise. When the list was changed, exitRequested() becomes true.
    int installModule(Simulator simulator);
    // Copies "FSConnect.dll" into Flight Simulator 2004's module folder when it
    // is not there; replaces nothing, logs nothing, ignores a failure.
    void ensureFSConnect();
    // True once an add-on list was changed: the program ends as soon as its
    // start-up is complete, so that the user restarts it with the simulator.
    bool exitRequested() const { return exitRequested_; }

private:
    // The module file; false when the step failed (the user was told).
    bool updateModuleFile(Simulator simulator, bool& moduleAvailable);
    // The add-on list; 1 when the module is listed and DLLXML written.
    int registerModule(Simulator simulator);
    // The changed list: backup, then the new text in place of the old.
    bool rewriteAddOnList(const std::string& list, const std::string& text);

    bool exitRequested_ = false;
};
