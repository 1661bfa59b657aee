#!/bin/sh
# KRInterface.exe and KRPanel.exe live under Wine: the simulator emulator as
# fsx.exe and a virtual display-control panel (DSP737) linked to KRInterface.exe;
# the tray command opens the panel, which shows what the interface publishes.
# The panel's controls are clicked with xdotool: a side choice for the DSP row
# reaches the device, a profile choice is stored and found again when the
# simulator is detected anew. The panel's controls, read back from its window,
# hold their texts without overlapping. Screenshots go to the artifact folder
# (needs xdotool, x11-utils, imagemagick).
#
#   WINEPREFIX=<prepared prefix> xvfb-run -a sh tests/wine/panel_live.sh build/win64/bin [artifact folder]
#
# The virtual device is the native program next to the win64 build
# ($KR_NATIVE_BIN, else build/linux/bin), else the Windows one under Wine.
set -u
WINE=${WINE:-wine}
BIN=$(cd "$1" && pwd)
ART=${2:-$BIN/../test-artifacts}
mkdir -p "$ART"
ART=$(cd "$ART" && pwd)
: "${WINEPREFIX:?set WINEPREFIX to a prepared prefix}"
: "${DISPLAY:?run under an X display (xvfb-run)}"
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
NATIVE=${KR_NATIVE_BIN:-$BIN/../../linux/bin}
if [ -x "$NATIVE/krvirtualdevice" ]; then
    VDEV="$NATIVE/krvirtualdevice"
else
    VDEV="$WINE $BIN/krvirtualdevice.exe"
fi

TITLE="Boeing 737-800 Kestrova Live"
PANEL="Kestrova - Control Panel"
ROOT=$(mktemp -d /tmp/kr-wine-live-XXXXXX)
PIDS=""
FAILS=0
rm -rf "$ART/wine-panel-live-logs"
cleanup() {
    exec 3>&- 4>&- 2>/dev/null
    $WINE "$ROOT/krmsg.exe" TForm1 "$PANEL" 0x10 >/dev/null 2>&1
    $WINE "$ROOT/krmsg.exe" KRINTERFACE KRInterface 0x111 32778 >/dev/null 2>&1
    for p in $PIDS; do wait_exit "$p" 10 || kill "$p" 2>/dev/null; done
    # The logs of the run stay with the screenshots.
    mkdir -p "$ART/wine-panel-live-logs"
    cp "$ROOT"/logs/* "$ROOT/emu.out" "$ROOT/dev.out" "$ROOT/KRInterface.ini" "$ART/wine-panel-live-logs/" 2>/dev/null
    rm -rf "$ROOT"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
check() {  # check DESCRIPTION COMMAND...
    what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; FAILS=$((FAILS + 1)); fi
}
msg() { $WINE "$ROOT/krmsg.exe" "$@" 2>/dev/null | tr -d '\r'; }
found() { $WINE "$ROOT/krmsg.exe" "$1" "$2" 0 >/dev/null 2>&1; }
waitFor() {  # waitFor CLASS TITLE: up to about 30 s
    i=0
    while [ $i -lt 30 ]; do
        found "$1" "$2" && return 0
        sleep 1; i=$((i + 1))
    done
    return 1
}
shot() {  # shot TITLE FILE: the window with that title, else the whole screen
    id=$(xwininfo -name "$1" 2>/dev/null | awk '/Window id:/ {print $4}')
    import -window "${id:-root}" "$2" 2>/dev/null || import -window root "$2"
}
log() { cat "$ROOT"/logs/* 2>/dev/null | tr -d '\r'; }
inLog() { log | grep -qF "$1"; }
devOut() { tr -d '\r' < "$ROOT/dev.out" | grep -qxF "$1"; }  # a line the virtual device printed
until_ok() {  # retries a check for up to $1 seconds
    t=$1; shift
    n=0
    until "$@"; do n=$((n + 1)); [ $n -lt $((t * 2)) ] || return 1; sleep 0.5; done
}
ini() { tr -d '\r' < "$ROOT/KRInterface.ini"; }
# The panel's controls as its window holds them (probes/window_layout.exe), kept
# with the screenshots, then checked by check-layout.sh.
layoutClean() {
    $WINE "$BIN/../probes/window_layout.exe" TForm1 "$PANEL" Tahoma 8 listbox "Courier New" 8 2>/dev/null |
        tr -d '\r' > "$ART/wine-panel-live-layout.txt"
    grep -qF "$TITLE" "$ART/wine-panel-live-layout.txt" && grep -qF "DSP Control 737" "$ART/wine-panel-live-layout.txt" &&
        sh "$HERE/check-layout.sh" < "$ART/wine-panel-live-layout.txt"
}
# The stored choice for the emulator's aircraft, as the section's three keys.
profileStored() {
    ini | awk '/^\[/ {s = $0} s == "[fltsim.0]" && /=/' | sort | tr '\n' '|' |
        grep -qxF "class=PMDG737NGX|fsversion=10|title=$TITLE|"
}

cp "$BIN/KRInterface.exe" "$BIN/KRPanel.exe" "$BIN/krmsg.exe" "$BIN/SimConnect.dll" "$ROOT/"
cp "$BIN/simemulator.exe" "$ROOT/fsx.exe"
printf '[SETUP]\r\nLOG=YES\r\nPORT=0\r\nCHECKFW=NO\r\n' > "$ROOT/KRInterface.ini"
mkdir "$ROOT/logs"
cd "$ROOT" || exit 1

# The simulator, KRInterface.exe and the virtual panel, linked.
mkfifo simctl devctl
$WINE "$ROOT/fsx.exe" --title "$TITLE" < simctl > emu.out 2>&1 & PIDS="$PIDS $!"
exec 3>simctl
wait_text emu.out " ready: " 60 || fail "the emulator did not start: $(cat emu.out)"
$WINE "$ROOT/KRInterface.exe" & PIDS="$PIDS $!"
wait_text 'logs/*' "Listenning on port" 60 || fail "the device listener did not start"
port=$(log | sed -n 's/.* - SocketMgr - id=[0-9a-f]* Listenning on port \([0-9]*\) .*/\1/p' | head -1)
wait_text 'logs/*' " - krinterface_core - Aircraft has changed ... " 60 || fail "no aircraft"
check "the factory finds no stored choice at first" until_ok 15 inLog "acft=$TITLE, alias=Default, id=-1"
$VDEV DSP737 --port "$port" < devctl > dev.out 2>&1 & PIDS="$PIDS $!"
exec 4>devctl
wait_text 'logs/*' " - krinterface_core - Device DSP Control 737 sw:" 60 ||
    fail "the DSP737 was not identified: $(cat dev.out)"
pass "emulator, KRInterface.exe and the virtual DSP737 are linked"

# "Control Panel" from the tray menu starts KRPanel.exe, which shows the block.
msg KRINTERFACE KRInterface 0x111 32769 >/dev/null
waitFor TForm1 "$PANEL" || fail "the tray command did not start the panel"
sleep 3
shot "$PANEL" "$ART/wine-panel-live.png"
check "screenshot of the live panel" test -s "$ART/wine-panel-live.png"
check "the panel answers a refresh" test "$(msg TForm1 "$PANEL" 0x8100)" = 1
check "the panel shows the aircraft and the device, every text fits and nothing overlaps" layoutClean
X=$(xwininfo -name "$PANEL" | awk '/Absolute upper-left X/ {print $4}')
Y=$(xwininfo -name "$PANEL" | awk '/Absolute upper-left Y/ {print $4}')
[ -n "$X" ] && [ -n "$Y" ] || fail "the panel window has no X window"

# Side choice: the DSP row (the first line of the device list), its popup,
# "First Officer". The interface stores side 2 in the device.
xdotool mousemove $((X + 100)) $((Y + 150)) click 1
sleep 1
xdotool mousemove $((X + 100)) $((Y + 150)) click 3
sleep 2
import -window root "$ART/wine-panel-live-popup.png"
xdotool mousemove $((X + 130)) $((Y + 176)) click 1
check "the side choice reaches the DSP737 (side 2 stored)" until_ok 15 devOut "<- stored data write at 28: 02"
sleep 2
shot "$PANEL" "$ART/wine-panel-live-fo.png"
# Open the popup again: the "First Officer" entry carries the check mark now.
xdotool mousemove $((X + 100)) $((Y + 150)) click 3
sleep 2
import -window root "$ART/wine-panel-live-fo-popup.png"
xdotool key Escape
sleep 1

# Profile choice: Edit, "PMDG 737 NGX" (item 2) from the combo box list, Save.
xdotool mousemove $((X + 563)) $((Y + 47)) click 1
sleep 1
xdotool mousemove $((X + 404)) $((Y + 79)) click 1
sleep 0.5
# The arrow keys step through the closed list from wherever it stands (no
# choice yet is -1): to the last of the 12 profiles, then 9 back.
xdotool key --delay 50 Down Down Down Down Down Down Down Down Down Down Down Down
xdotool key --delay 50 Up Up Up Up Up Up Up Up Up
sleep 1
shot "$PANEL" "$ART/wine-panel-live-edit.png"
xdotool mousemove $((X + 563)) $((Y + 47)) click 1
check "the choice is stored for the emulator's aircraft" until_ok 15 profileStored
check "the factory finds it at the next detection" until_ok 45 inLog "acft=$TITLE, alias=PMDG737NGX, id=2"
sleep 3
shot "$PANEL" "$ART/wine-panel-live-profile.png"

# Tray status: Windows gives the icon change no log line, and Wine without a
# desktop shell shows no tray entry on this display; the screen is kept as seen.
import -window root "$ART/wine-panel-live-screen.png"

echo "quit" >&3
echo "quit" >&4
msg TForm1 "$PANEL" 0x10 >/dev/null
msg KRINTERFACE KRInterface 0x111 32778 >/dev/null
check "KRInterface exits" until_ok 30 sh -c "! $WINE '$ROOT/krmsg.exe' KRINTERFACE KRInterface 0 >/dev/null 2>&1"
echo "$FAILS failed"
[ "$FAILS" -eq 0 ]
