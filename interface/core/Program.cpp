/*
 * Runs the program from its command line to its exit code. Two switches do one job and return:
 * "/writeprofiles" before anything is set up, "/dpinst" once the panel memory, log and
 * configuration are ready. Otherwise a second running copy is refused, the main window is created,
 * and the core is started, looped and shut down. The Core object is shared by these steps and owns
 * the panel memory and the tray.
 */
#include "interface/core/Program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interface/aircraft/ProfileWriter.h"
#include "interface/base/CrashDump.h"
#include "interface/base/Log.h"
#include "interface/core/Configuration.h"
#include "interface/core/Core.h"
#include "interface/core/DriverInstaller.h"
#include "interface/core/FirewallCheck.h"
#include "interface/core/MainWindow.h"
#include "interface/core/Resources.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Sockets.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"

namespace {

constexpr platform::StringResource kStrings[] = {
    {IDS_APP_TITLE, KR_APP_TITLE},
    {IDC_KRINTERFACE, KR_WINDOW_CLASS},
};

// The text goes through "%s" so that a percent sign in it is not read as a format.
void logDiagnostic(const char* tag, const char* text) { writeLog(tag, "%s", text); }

void buildVersionText(Core& core) {
    platform::ProgramVersion v;
    platform::ownVersion(v);
    core.setVersion(v.major, v.minor, v.build, v.revision);
    writeLog("KRInterface", "%s", core.versionText());
}

// Asks only while the CHECKFW setting is on and the firewall does not already allow this
// executable. Answering No turns the setting off for later starts; any other answer leaves it on,
// so the question returns next time.
void askFirewall() {
    if (!readFirewallPrompt()) return;
    std::string self = platform::executablePath();
    if (firewallAllows(self.c_str())) return;
    int answer = platform::messageBox(
        "KRInterface is not authorized on Windows Firewall. In order to work properly and receive incoming "
        "connections from devices the software shall be authorized. Would you like to receive this message again "
        "next time ?",
        "KRInterface", platform::MbYesNo | platform::MbIconQuestion);
    if (answer == platform::IdNo) disableFirewallPrompt();
}

// "/writeprofiles FOLDER": the built-in data profiles as profile files, the
// starting points that users edit; nothing else runs.
int writeProfiles(const char* folder) {
    // The folder's failure text is shown to the user and the exit code becomes 1, so a calling
    // script can tell failure from success.
    std::string error;
    if (ProfileWriter::writeBuiltIns(folder, error)) return 0;
    platform::messageBox(("The profiles could not be written: " + error).c_str(), "KRInterface",
                         platform::MbOk | platform::MbIconError);
    return 1;
}

}  // namespace

int runProgram(int argc, char** argv) {
    // Needs exactly one argument after the switch. It stands before Core is created, so no log,
    // shared memory or window comes into being.
    if (argc == 3 && std::strcmp(argv[1], "/writeprofiles") == 0) return writeProfiles(argv[2]);
    // Must come before the loadString() calls below, which look up the title and the window class
    // by number.
    platform::setBuiltInStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
    platform::installStopRequestHandler();

    Core core;
    PanelMemory& panel = core.panel();
    panel.openPanelMemory();
    // The log opens before the configuration is read and the version is built, because both may
    // write to it.
    if (readLogSwitches()) openLog();
    platform::setDiagnosticSink(logDiagnostic);
    // A changed add-on list ends the program right after its start-up.
    if (readConfiguration()) core.requestExit();
    // The simulator paths reach the shared block now, so that a panel opened
    // before the first simulator or device event shows what is installed.
    core.publishInstalledSimulators();
    buildVersionText(core);

    // Handled before the check for a running copy, so drivers can be installed while KRInterface
    // is open. A failed installation is only shown to the user; the exit code stays 0.
    if (argc == 3 && std::strcmp(argv[1], "/dpinst") == 0) {
        if (installDriver(argv[2]) != 0)
            platform::messageBox("Não foi possível instalar drivers automaticamente, será necessário realizar "
                                 "instalação manual",
                                 "KRInterface", platform::MbOk);
        // The early exits never reach shutdownCore(), so each closes the panel memory and the log
        // itself.
        panel.closePanelMemory();
        closeLog();
        return 0;
    }

    // Looks by class alone, whatever the title. It has to run before createMainWindow(), or the
    // program would find its own window and refuse to start.
    if (platform::findWindow(KR_WINDOW_CLASS, nullptr)) {
        writeLog("krinterface", "Process already running.");
        platform::messageBox("An active process of KRInterface is already being run, aborting the execution of the "
                             "new process.",
                             "KRInterface", platform::MbOk | platform::MbIconError);
        panel.closePanelMemory();
        closeLog();
        return 0;
    }

    char title[101], className[101];
    platform::loadString(IDS_APP_TITLE, title, sizeof title);
    platform::loadString(IDC_KRINTERFACE, className, sizeof className);
    MainWindow window(core);
    if (!window.createMainWindow(className, title)) {
        panel.closePanelMemory();
        closeLog();
        return 0;
    }
    std::uintptr_t accelerators = platform::loadAccelerators(IDC_KRINTERFACE);

    // A caught crash during the start-up or the shutdown ends the program at once.
    if (!runCoreGuarded([&core] {
            core.startCore();
            askFirewall();
        }))
        std::_Exit(0);

    core.runMainLoop(accelerators);

    if (!runCoreGuarded([&core] { core.shutdownCore(); })) std::_Exit(0);
    // Stops the sockets library only if the tray did start it, to keep start and stop paired. It
    // follows shutdownCore(), so the library is still there while the core shuts down.
    if (core.tray().socketsStarted()) {
        platform::stopSockets();
        writeLog("krinterface", "getIPAdress => WSACleanup");
    }
    closeLog();
    return 0;
}
