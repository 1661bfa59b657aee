#!/bin/sh
# KRInterface.exe and KRPanel.exe together under Wine: the tray window's menu
# and About box, the tray command that starts the panel and later brings the
# open one forward, the panel's answers to refresh and show requests, its
# single-instance test, screenshots of the menu, the About box and the panel
# (kept as artifacts), then the panel's controls clicked with xdotool against
# tools/krpanelfeed (needs xdotool, x11-utils, imagemagick).
#
#   WINEPREFIX=<prepared prefix> xvfb-run -a sh tests/wine/panel_tray.sh build/win64/bin [artifact folder]
#
# $WINE names the loader (default: wine); the prefix must exist (wineboot -i).
set -u
WINE=${WINE:-wine}
BIN=$(cd "$1" && pwd)
ART=${2:-$BIN/../test-artifacts}
mkdir -p "$ART"
ART=$(cd "$ART" && pwd)
: "${WINEPREFIX:?set WINEPREFIX to a prepared prefix}"
: "${DISPLAY:?run under an X display (xvfb-run)}"
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
ROOT=$(mktemp -d /tmp/kr-wine-panel-XXXXXX)
mkdir -p "$ROOT/bin" "$ROOT/work/logs"
cp "$BIN/KRInterface.exe" "$BIN/KRPanel.exe" "$BIN/krmsg.exe" "$BIN/krpanelfeed.exe" "$ROOT/bin/"
FSXKEY='HKLM\Software\Wow6432Node\Microsoft\microsoft games\flight simulator\10.0'
FAILS=0
PIDS=""
cleanup() {
    for p in $PIDS; do kill "$p" 2>/dev/null; done
    $WINE reg delete "$FSXKEY" /f >/dev/null 2>&1
    rm -rf "$ROOT"
}
trap cleanup EXIT
check() {  # check DESCRIPTION COMMAND...
    what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; FAILS=$((FAILS + 1)); fi
}
msg() { $WINE "$ROOT/bin/krmsg.exe" "$@" 2>/dev/null | tr -d '\r'; }
found() { $WINE "$ROOT/bin/krmsg.exe" "$1" "$2" 0 >/dev/null 2>&1; }
waitFor() {  # waitFor CLASS TITLE: up to about 30 s
    i=0
    while [ $i -lt 30 ]; do
        found "$1" "$2" && return 0
        sleep 1; i=$((i + 1))
    done
    return 1
}
waitGone() {
    i=0
    while [ $i -lt 15 ]; do
        found "$1" "$2" || return 0
        sleep 1; i=$((i + 1))
    done
    return 1
}
shot() {  # shot TITLE FILE: the window with that title, else the whole screen
    id=$(xwininfo -name "$1" 2>/dev/null | awk '/Window id:/ {print $4}')
    import -window "${id:-root}" "$2" 2>/dev/null || import -window root "$2"
}
within() {  # within SECONDS COMMAND...: retries the command until it succeeds
    t=$1; shift; i=0
    until "$@"; do i=$((i + 1)); [ $i -lt $((t * 5)) ] || return 1; sleep 0.2; done
}
fed() { tr -d '\r' < "$ROOT/feed" | grep -qx "$1"; }  # a line the stand-in printed
panels() { ps -eo args | grep -c '[K]RPanel\.exe'; }

# An installed FSX, as the panel shows it.
$WINE reg add "$FSXKEY" /v SetupPath /d 'C:\FSX\' /f >/dev/null 2>&1
printf '[SETUP]\r\nLOG=YES\r\nIGNOREKRDLL=YES\r\nCHECKFW=NO\r\n' > "$ROOT/work/KRInterface.ini"

cd "$ROOT/work"
$WINE "$ROOT/bin/KRInterface.exe" & PIDS="$PIDS $!"
check "the hidden window of class KRINTERFACE" waitFor KRINTERFACE KRInterface

# The tray menu at a right click; WM_CANCELMODE closes it again.
msg KRINTERFACE KRInterface 0x8000 128 0x204 >/dev/null & MENU=$!
check "the tray menu is open" waitFor "#32768" -
sleep 1   # drawn
import -window root "$ART/wine-tray-menu.png"
msg KRINTERFACE KRInterface 0x1F >/dev/null
wait $MENU

# The About box (command 104); its OK button closes it.
msg KRINTERFACE KRInterface 0x111 104 >/dev/null & ABOUT=$!
check "the About box" waitFor "#32770" "About KRInterface"
sleep 1
shot "About KRInterface" "$ART/wine-about.png"
msg "#32770" "About KRInterface" 0x111 1 >/dev/null
check "OK closes the About box" waitGone "#32770" "About KRInterface"
wait $ABOUT

# "Control Panel" starts KRPanel.exe from KRInterface's folder.
msg KRINTERFACE KRInterface 0x111 32769 >/dev/null
check "the tray command starts the panel" waitFor TForm1 "Kestrova - Control Panel"
sleep 2
shot "Kestrova - Control Panel" "$ART/wine-panel.png"
check "screenshot of the panel" test -s "$ART/wine-panel.png"
check "the panel answers a refresh with 1" test "$(msg TForm1 'Kestrova - Control Panel' 0x8100)" = 1
check "the panel answers a show request with 1" test "$(msg TForm1 'Kestrova - Control Panel' 0x8102)" = 1

# Minimised, then the tray command again: the same panel comes back.
msg TForm1 "Kestrova - Control Panel" 0x112 0xF020 >/dev/null
check "the panel is minimised" test "$(msg --minimized TForm1 'Kestrova - Control Panel')" = 1
msg KRINTERFACE KRInterface 0x111 32769 >/dev/null
check "the tray command restores the open panel" within 15 test "$(msg --minimized TForm1 'Kestrova - Control Panel')" = 0
check "one panel process" test "$(panels)" -eq 1

timeout 60 $WINE "$ROOT/bin/KRPanel.exe"
check "a second panel ends at once" test $? -eq 0
check "still one panel process" test "$(panels)" -eq 1

# Closing both.
msg TForm1 "Kestrova - Control Panel" 0x10 >/dev/null
check "the panel closes" waitGone TForm1 "Kestrova - Control Panel"
msg KRINTERFACE KRInterface 0x111 32778 >/dev/null
check "KRInterface exits" waitGone KRINTERFACE KRInterface
sleep 1
log=$(cat "$ROOT"/work/logs/*.log 2>/dev/null | tr -d '\r')
check "the log lists the addresses" sh -c "printf '%s' \"\$0\" | grep -q ' - KRInterface - Available IP(s) : '" "$log"
check "the log names the host" sh -c "printf '%s' \"\$0\" | grep -q 'getIPAdress => hostname = '" "$log"

# The panel's own controls, clicked with xdotool, against the stand-in that
# publishes an aircraft and two devices (slots 1 and 3) and prints what the
# panel sends.
$WINE "$ROOT/bin/krpanelfeed.exe" 120 fsx='C:\FSX' active=10 title="Boeing 737-800" profile=2 \
    "device=1,APL 737,0101,0104,0" "device=3,DSP Control 737,0102,0203,1" > "$ROOT/feed" & PIDS="$PIDS $!"
check "the stand-in window" waitFor KRINTERFACE KRInterface
$WINE "$ROOT/bin/KRPanel.exe" & PIDS="$PIDS $!"
check "the panel" waitFor TForm1 "Kestrova - Control Panel"
sleep 3
X=$(xwininfo -name "Kestrova - Control Panel" | awk '/Absolute upper-left X/ {print $4}')
Y=$(xwininfo -name "Kestrova - Control Panel" | awk '/Absolute upper-left Y/ {print $4}')
xdotool mousemove $((X + 100)) $((Y + 166)) click 1
sleep 1
xdotool mousemove $((X + 100)) $((Y + 166)) click 3
sleep 2
import -window root "$ART/wine-panel-popup.png"
xdotool mousemove $((X + 130)) $((Y + 192)) click 1
check "the side choice carries the slot" within 15 fed "side 3 2"
shot "Kestrova - Control Panel" "$ART/wine-panel-devices.png"
xdotool mousemove $((X + 563)) $((Y + 47)) click 1
sleep 1
xdotool mousemove $((X + 563)) $((Y + 47)) click 1
check "Save sends the profile" within 15 fed "profile 2"
msg TForm1 "Kestrova - Control Panel" 0x10 >/dev/null
msg KRINTERFACE KRInterface 0x10 >/dev/null
check "the stand-in ends" waitGone KRINTERFACE KRInterface

echo "$FAILS failed"
[ "$FAILS" -eq 0 ]
