#!/bin/sh
# The Windows Installer package as a user meets it, in a fresh Wine prefix of
# its own (the shared one is left alone): a silent install, the Start menu
# entry, KRInterface started from it in its own folder, its settings file, its
# log and its link to the simulator emulator, the installed KRPanel and its
# layout (screenshots kept), the start with Windows left out, an upgrade that
# keeps a changed KRInterface.ini and the logs, a downgrade refused, the
# 32-bit build of the same version replacing the 64-bit one, and the uninstall
# that Apps & Features runs, which keeps the settings and the logs.
#
#   sh tests/wine/installer.sh build/win64/bin [artifact folder]
#
# Environment: KR_PACKAGE_X64 (the win64 build's package), KR_VERSION (its
# version), KR_WIN32_BIN (the win32 build's bin folder, packaged here as the
# 32-bit build). Needs wixl and msitools for the newer packages, xdotool,
# x11-utils and imagemagick for the screenshots.
set -u
WINE=${WINE:-wine}
BIN=$(cd "$1" && pwd)
ART=${2:-$BIN/../test-artifacts}
mkdir -p "$ART"
ART=$(cd "$ART" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
SOURCE=$(cd "$HERE/../.." && pwd)
PROBES=$BIN/../probes
. "$HERE/lib.sh"
: "${DISPLAY:?run under an X display (xvfb-run)}"
PACKAGE=${KR_PACKAGE_X64:?the win64 package}
VERSION=${KR_VERSION:?the package version}
WIN32BIN=${KR_WIN32_BIN:?the win32 bin folder}
[ -f "$PACKAGE" ] || fail "no package $PACKAGE: build the win64 preset with wixl and msitools installed"
for program in KRInterface.exe KRPanel.exe; do
    [ -f "$WIN32BIN/$program" ] || fail "no $WIN32BIN/$program: build the win32 preset"
done
# The next version: the third number up (Windows Installer compares three).
NEWER=$(echo "$VERSION" | awk -F . '{printf "%d.%d.%d.%d", $1, $2, $3 + 1, $4}')

TITLE="Boeing 737-800 Kestrova Installed"
LONG_TITLE="Boeing 737-800 Kestrova Installed With A Livery Name Far Too Long For The Panel"
PANEL="Kestrova - Control Panel"
ROOT=$(mktemp -d /tmp/kr-wine-install-XXXXXX)
# A prefix of this test's own; menu entries stay inside it.
export WINEPREFIX="$ROOT/prefix" WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
FAILS=0
cleanup() {
    exec 3>&- 2>/dev/null
    "$WINE" "$BIN/krmsg.exe" TForm1 "$PANEL" 0x10 >/dev/null 2>&1
    "$WINE" "$BIN/krmsg.exe" KRINTERFACE KRInterface 0x111 32778 >/dev/null 2>&1
    [ -n "${SIM:-}" ] && { wait_exit "$SIM" 10 || kill "$SIM" 2>/dev/null; }
    mkdir -p "$ART/wine-installer-logs"
    cp "$INSTALLED"/logs/* "$INSTALLED/KRInterface.ini" "$ROOT"/*.log "$ART/wine-installer-logs/" 2>/dev/null
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    rm -rf "$ROOT"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
check() {  # check DESCRIPTION COMMAND...
    what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; FAILS=$((FAILS + 1)); fi
}
within() {  # within SECONDS COMMAND...: retries the command until it succeeds
    t=$1; shift; i=0
    until "$@"; do i=$((i + 1)); [ $i -lt $((t * 2)) ] || return 1; sleep 0.5; done
}
found() { "$WINE" "$BIN/krmsg.exe" "$1" "$2" 0 >/dev/null 2>&1; }
gone() { ! found "$@"; }
msg() { "$WINE" "$BIN/krmsg.exe" "$@" 2>/dev/null | tr -d '\r'; }
shot() {  # shot TITLE FILE: the window with that title, else the whole screen
    id=$(xwininfo -name "$1" 2>/dev/null | awk '/Window id:/ {print $4}')
    import -window "${id:-root}" "$2" 2>/dev/null || import -window root "$2"
}
# msiexec with a log of its own; its exit code in $RC.
runInstaller() {
    name=$1; shift
    "$WINE" msiexec "$@" /qn /l*v "$(winepath -w "$ROOT/$name.log")" >/dev/null 2>&1
    RC=$?
}
# The entries of Apps & Features: per-user packages are listed under the
# user's key on Windows, under the machine's (the 32-bit view for a 32-bit
# package) by Wine; all are read.
uninstallEntries() {
    for key in 'HKCU\Software' 'HKLM\Software' 'HKLM\Software\Wow6432Node'; do
        "$WINE" reg query "$key\Microsoft\Windows\CurrentVersion\Uninstall" /s 2>/dev/null | tr -d '\r'
    done
}
entryValue() {  # entryValue NAME: the value NAME of the Kestrova entries, one line each
    uninstallEntries | awk -v want="$1" '
        /^HKEY_/ { if (n) flush(); n = 0; delete v; next }
        NF >= 3 { name = $1; $1 = ""; $2 = ""; sub(/^  */, ""); v[name] = $0; n++ }
        function flush() { if (v["DisplayName"] ~ /^Kestrova Interface/) print v[want] }
        END { if (n) flush() }'
}
winepath() { "$WINE" winepath "$@" 2>/dev/null | tr -d '\r'; }
sameFile() { cmp -s "$1" "$2"; }
removable() { entryValue UninstallString | grep -qi '^MsiExec.exe /X{'; }
runningInstalled() { ps -eo args | grep -v grep | grep -qF "Programs\\Kestrova Interface\\$1"; }
# The program's window goes first; its log is closed when its process has ended.
ended() { ! runningInstalled "$1"; }
panelProgram() { grep -qxF "program $(winepath -w "$INSTALLED")\\KRPanel.exe" "$ROOT/panel.txt"; }
hasLine() { tr -d '\r' < "$1" | grep -qxF "$2"; }
inLog() { cat "$INSTALLED"/logs/*.log 2>/dev/null | tr -d '\r' | grep -qF "$1"; }
logCount() { ls "$INSTALLED"/logs/*.log 2>/dev/null | wc -l; }
linkedTimes() { [ "$(cat "$INSTALLED"/logs/*.log | tr -d '\r' | grep -cF ' - FSXComm - Attached to SimConnect ')" -ge "$1" ]; }
programs() { [ -f "$INSTALLED/KRInterface.exe" ] && [ -f "$INSTALLED/KRPanel.exe" ] && [ -f "$INSTALLED/Modules/dll.xml" ]; }
noPrograms() { [ ! -e "$INSTALLED/KRInterface.exe" ] && [ ! -e "$INSTALLED/KRPanel.exe" ] && [ ! -e "$INSTALLED/Modules" ]; }
fingerprint() { (cd "$INSTALLED" && md5sum KRInterface.ini logs/* 2>/dev/null); }
# Starts KRInterface the way the Start menu does, from a folder of no concern.
startFromMenu() { (cd "$ROOT" && "$WINE" start "$MENU_LINK_WIN" >/dev/null 2>&1); }
# The panel's controls read back from its window (probes/window_layout.exe) into $1.
readPanel() {
    "$WINE" "$PROBES/window_layout.exe" TForm1 "$PANEL" Tahoma 8 listbox "Courier New" 8 2>/dev/null | tr -d '\r' > "$1"
}
panelShows() { readPanel "$ROOT/panel.txt"; awk -F '\t' -v want="$1" '$5 == want {f = 1} END {exit !f}' "$ROOT/panel.txt"; }
layoutClean() { sh "$HERE/check-layout.sh" "$@" < "$ROOT/panel.txt"; }

# A fresh prefix; the simulator emulator plays FSX, its SimConnect in the
# assembly folder where FSX puts it.
mkdir -p "$WINEPREFIX"
"$WINE" wineboot -i >/dev/null 2>&1 || fail "wineboot"
"$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
SXS="$WINEPREFIX/drive_c/windows/winsxs/x86_microsoft.flightsimulator.simconnect_67c7c14424d61b5b_10.0.61259.0_none_55f5ecdc14f60568"
mkdir -p "$SXS" "$ROOT/sim"
cp "$BIN/SimConnect.dll" "$SXS/simconnect.dll"
cp "$BIN/simemulator.exe" "$ROOT/sim/fsx.exe"
mkfifo "$ROOT/sim/ctl"
(cd "$ROOT/sim" && exec "$WINE" "$ROOT/sim/fsx.exe" --title "$TITLE" < ctl > emu.out 2>&1) & SIM=$!
exec 3>"$ROOT/sim/ctl"
wait_text "$ROOT/sim/emu.out" " ready: " 60 || fail "the emulator did not start: $(cat "$ROOT/sim/emu.out")"

LOCAL=$(winepath -u "$("$WINE" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')")
APPDATA_DIR=$(winepath -u "$("$WINE" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")
[ -d "$LOCAL" ] && [ -d "$APPDATA_DIR" ] || fail "no user folders in the prefix ($LOCAL, $APPDATA_DIR)"
INSTALLED="$LOCAL/Programs/Kestrova Interface"
MENU_DIR="$APPDATA_DIR/Microsoft/Windows/Start Menu/Programs"
MENU_LINK="$MENU_DIR/Kestrova Interface.lnk"
MENU_LINK_WIN=$(winepath -w "$MENU_LINK")
startupLink() { find "$MENU_DIR" -maxdepth 2 -ipath '*/startup/Kestrova Interface.lnk' | grep -q .; }
noStartupLink() { ! startupLink; }

# Install, as a user would with no administrator rights asked.
runInstaller install /i "$(winepath -w "$PACKAGE")"
check "the package installs silently" test "$RC" = 0
check "the programs and the module templates are in the user's programs folder" programs
check "the module template is the shipped one" sameFile "$INSTALLED/Modules/dll.xml" "$SOURCE/installer/Modules/dll.xml"
check "the logs folder is ready for logging" test -d "$INSTALLED/logs"
check "the Start menu entry" test -f "$MENU_LINK"
check "the start with Windows" startupLink
check "Apps & Features lists it" test "$(entryValue DisplayName)" = "Kestrova Interface (64-bit)"
check "with its version" test "$(entryValue DisplayVersion)" = "$VERSION"
check "and the way to remove it" removable

# First start from the Start menu: the settings file appears in the
# installation folder, the working folder the entry gives.
startFromMenu
check "KRInterface starts from the Start menu" within 30 found KRINTERFACE KRInterface
check "its settings file is created in its folder" within 15 hasLine "$INSTALLED/KRInterface.ini" "PORT=9000"
check "and nowhere else" test ! -e "$ROOT/KRInterface.ini"
check "the running program is the installed one" runningInstalled KRInterface.exe

# Logging switched on from the tray menu; the program asks to restart and
# ends on Yes.
msg KRINTERFACE KRInterface 0x111 32771 >/dev/null & ASK=$!
check "the restart question" within 20 found "#32770" KRInterface
msg "#32770" KRInterface 0x111 6 >/dev/null
wait "$ASK"
check "Yes ends KRInterface" within 30 gone KRINTERFACE KRInterface
check "logging is on in the settings file" hasLine "$INSTALLED/KRInterface.ini" "LOG=YES"

startFromMenu
check "KRInterface starts again" within 30 found KRINTERFACE KRInterface
check "its log is written in its logs folder" within 30 test "$(logCount)" -ge 1
check "it links to the simulator" within 60 inLog " - FSXComm - Attached to SimConnect "
check "it sees the aircraft" within 30 inLog " - krinterface_core - Aircraft has changed ... "

# The installed panel, started from the tray menu, shows the link and reads cleanly.
msg KRINTERFACE KRInterface 0x111 32769 >/dev/null
check "the tray command starts the installed panel" within 30 found TForm1 "$PANEL"
check "the panel shows FSX active" within 30 panelShows "Active"
check "the panel is the installed one" panelProgram
check "and the aircraft title" within 30 panelShows "$TITLE"
sleep 1  # drawn
shot "$PANEL" "$ART/wine-installed-panel.png"
cp "$ROOT/panel.txt" "$ART/wine-installed-panel-layout.txt"
check "every text of the panel fits and no two controls overlap" layoutClean
echo "title $LONG_TITLE" >&3
check "a title too long for its place" within 30 panelShows "$LONG_TITLE"
sleep 1
shot "$PANEL" "$ART/wine-installed-panel-long-title.png"
check "ends before the Edit button" layoutClean --overlap-only
msg TForm1 "$PANEL" 0x10 >/dev/null
check "the panel closes" within 15 gone TForm1 "$PANEL"
msg KRINTERFACE KRInterface 0x111 32778 >/dev/null
check "KRInterface exits from its tray menu" within 30 gone KRINTERFACE KRInterface
check "and its process ends" within 30 ended KRInterface.exe

# The user's own setting, which the upgrade must keep.
printf '[KEEPALIVE]\r\nTIMER=250\r\n' >> "$INSTALLED/KRInterface.ini"
KEPT=$(fingerprint)
LOGS=$(logCount)

# The start with Windows left out later, as Windows Installer offers.
runInstaller leave-out /i "$(winepath -w "$PACKAGE")" REMOVE=StartWithWindows
check "the start with Windows can be left out" test "$RC" = 0
check "its entry is gone" noStartupLink
check "the Start menu entry stays" test -f "$MENU_LINK"
check "the programs stay" programs

# Upgrade to a newer version built from the same programs.
"$SOURCE/installer/build-package.sh" x64 "$NEWER" "$BIN" "$ROOT/Kestrova-$NEWER-x64.msi" 2>/dev/null ||
    fail "cannot build the newer package"
runInstaller upgrade /i "$(winepath -w "$ROOT/Kestrova-$NEWER-x64.msi")"
check "the newer version installs over the older" test "$RC" = 0
check "Apps & Features lists the newer version only" test "$(entryValue DisplayVersion)" = "$NEWER"
check "the programs are in place" programs
check "the changed settings file and the logs are kept" test "$(fingerprint)" = "$KEPT"
check "the Start menu entry is in place" test -f "$MENU_LINK"
# Whether the start with Windows stays left out is Windows Installer's
# feature migration, which Wine skips: the package check reads the flag.
startFromMenu
check "the upgraded KRInterface starts" within 30 found KRINTERFACE KRInterface
check "with the kept settings: logging on, a new log" within 30 test "$(logCount)" -gt "$LOGS"
check "and its link" within 60 linkedTimes 2
msg KRINTERFACE KRInterface 0x111 32778 >/dev/null
check "KRInterface exits" within 30 gone KRINTERFACE KRInterface
check "and its process ends" within 30 ended KRInterface.exe
check "the user's setting is still there" hasLine "$INSTALLED/KRInterface.ini" "TIMER=250"
KEPT=$(fingerprint)

# The older package does not go over the newer.
runInstaller downgrade /i "$(winepath -w "$PACKAGE")"
check "a downgrade is refused" test "$RC" != 0
check "and changes nothing" test "$(entryValue DisplayVersion)" = "$NEWER"

# The 32-bit build of the same version replaces the 64-bit one.
"$SOURCE/installer/build-package.sh" x86 "$NEWER" "$WIN32BIN" "$ROOT/Kestrova-$NEWER-x86.msi" 2>/dev/null ||
    fail "cannot build the 32-bit package"
runInstaller other-build /i "$(winepath -w "$ROOT/Kestrova-$NEWER-x86.msi")"
check "the 32-bit package installs over the 64-bit one" test "$RC" = 0
check "Apps & Features lists the 32-bit one only" test "$(entryValue DisplayName)" = "Kestrova Interface (32-bit)"
check "its programs are in place" sameFile "$INSTALLED/KRInterface.exe" "$WIN32BIN/KRInterface.exe"
check "the settings file and the logs are kept" test "$(fingerprint)" = "$KEPT"

# Removal the way Apps & Features does it.
uninstall=$(entryValue UninstallString)
[ -n "$uninstall" ] || fail "no uninstall command"
runInstaller uninstall $(echo "$uninstall" | sed 's/^MsiExec.exe //I')
check "Apps & Features' command removes it" test "$RC" = 0
check "the programs and module templates are gone" noPrograms
check "the Start menu entry is gone" test ! -e "$MENU_LINK"
check "Apps & Features lists it no more" test -z "$(entryValue DisplayName)"
"$WINE" reg query 'HKCU\Software\Kestrova\Kestrova Interface' >/dev/null 2>&1
check "its registry values are gone" test $? != 0
check "the settings file and the logs are kept" test "$(fingerprint)" = "$KEPT"
check "the logs are still there" test "$(logCount)" -ge 2

echo "$FAILS failed"
[ "$FAILS" -eq 0 ]
