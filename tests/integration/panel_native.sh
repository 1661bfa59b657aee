#!/bin/sh
# KRInterface and the native KRPanel together on an X display (run it under
# xvfb-run; needs xdotool, x11-utils, imagemagick): the tray command starts the panel once and afterwards brings the
# open one forward, the panel answers refresh and show requests, a second copy
# ends at once, and a screenshot of the panel is kept (it shows FSX "Installed"
# from the path that KRInterface published at its start), the panel closed and
# opened ten times while KRInterface runs. Then the panel's
# controls, clicked with xdotool, against tools/krpanelfeed.
#   xvfb-run -a sh tests/integration/panel_native.sh build/linux/bin [artifact folder]
set -u
BIN=$(cd "$1" && pwd)
ART=${2:-$BIN/../test-artifacts}
mkdir -p "$ART"
ART=$(cd "$ART" && pwd)
ROOT=$(mktemp -d /tmp/kr-panel-XXXXXX)
export KR_RUNTIME_DIR="$ROOT/run" KR_HKLM_FILE="$ROOT/hklm.ini" KR_SHM_PREFIX="krpanel-$$-"
mkdir -p "$ROOT/run" "$ROOT/bin" "$ROOT/work/logs"
chmod 700 "$ROOT/run"
FAILS=0
PIDS=""
cleanup() {
    for p in $PIDS; do kill "$p" 2>/dev/null; done
    rm -f "/dev/shm/${KR_SHM_PREFIX}KRCPFILEMAP"
    rm -rf "$ROOT"
}
trap cleanup EXIT
check() {  # check DESCRIPTION COMMAND...
    what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; FAILS=$((FAILS + 1)); fi
}
waitFor() {  # waitFor CLASS TITLE: up to 10 s for the window to answer
    i=0
    while [ $i -lt 100 ]; do
        "$BIN/krmsg" "$1" "$2" 0 >/dev/null 2>&1 && return 0
        sleep 0.1; i=$((i + 1))
    done
    return 1
}
within() {  # within SECONDS COMMAND...: retries the command until it succeeds
    t=$1; shift; i=0
    until "$@"; do i=$((i + 1)); [ $i -lt $((t * 10)) ] || return 1; sleep 0.1; done
}

printf '[SOFTWARE\\Wow6432Node\\Microsoft\\microsoft games\\flight simulator\\10.0]\nSetupPath=C:\\FSX\\\n' > "$KR_HKLM_FILE"
printf '[SETUP]\r\nLOG=YES\r\nIGNOREKRDLL=YES\r\n' > "$ROOT/work/KRInterface.ini"
# KRInterface looks for the panel beside itself: a stand-in there counts the
# starts and runs the real panel.
cp "$BIN/KRInterface" "$ROOT/bin/"
printf '#!/bin/sh\necho started >> "%s/starts"\nexec "%s/KRPanel"\n' "$ROOT" "$BIN" > "$ROOT/bin/KRPanel"
chmod +x "$ROOT/bin/KRPanel"

cd "$ROOT/work"
"$ROOT/bin/KRInterface" & PIDS="$PIDS $!"
check "KRInterface window" waitFor KRINTERFACE KRInterface

"$BIN/krmsg" KRINTERFACE KRInterface 0x111 32769 >/dev/null
check "the tray command starts the panel" waitFor TForm1 "Kestrova - Control Panel"
sleep 1
check "the panel window is on the display" sh -c "xwininfo -name 'Kestrova - Control Panel' | grep -q 'Width: 616'"
check "the panel answers a refresh with 1" test "$("$BIN/krmsg" TForm1 "Kestrova - Control Panel" 0x8100)" = 1
check "the panel answers a show request with 1" test "$("$BIN/krmsg" TForm1 "Kestrova - Control Panel" 0x8102)" = 1

"$BIN/krmsg" KRINTERFACE KRInterface 0x111 32769 >/dev/null
sleep 1
check "the second tray command starts no second panel" test "$(wc -l < "$ROOT/starts")" -eq 1
timeout 10 "$BIN/KRPanel"
check "a second panel started by hand ends at once" test $? -eq 0

# The panel as a person sees it, kept for review.
id=$(xwininfo -name "Kestrova - Control Panel" | awk '/Window id:/ {print $4}')
import -window "$id" "$ART/panel-native.png"
check "screenshot of the panel" test -s "$ART/panel-native.png"

# The panel closed and opened again and again while KRInterface runs: each tray
# command starts it, each close ends it, and KRInterface answers throughout.
"$BIN/krmsg" TForm1 "Kestrova - Control Panel" 0x10 >/dev/null
check "the panel closes" within 10 sh -c "! $BIN/krmsg TForm1 - 0 2>/dev/null"
cycles=0
for round in 1 2 3 4 5 6 7 8 9 10; do
    "$BIN/krmsg" KRINTERFACE KRInterface 0x111 32769 >/dev/null
    waitFor TForm1 "Kestrova - Control Panel" || break
    "$BIN/krmsg" TForm1 "Kestrova - Control Panel" 0x10 >/dev/null
    within 10 sh -c "! $BIN/krmsg TForm1 - 0 2>/dev/null" || break
    cycles=$round
done
check "the panel opened and closed 10 times (got $cycles)" test "$cycles" -eq 10
check "one start for each" test "$(wc -l < "$ROOT/starts")" -eq 11
check "KRInterface still answers" waitFor KRINTERFACE KRInterface
"$BIN/krmsg" KRINTERFACE KRInterface 0x111 32769 >/dev/null
check "and opens the panel once more" waitFor TForm1 "Kestrova - Control Panel"

"$BIN/krmsg" TForm1 "Kestrova - Control Panel" 0x10 >/dev/null
"$BIN/krmsg" KRINTERFACE - 0x111 32778 >/dev/null
check "both programs ended" within 10 sh -c "! $BIN/krmsg KRINTERFACE - 0 2>/dev/null && ! $BIN/krmsg TForm1 - 0 2>/dev/null"
log=$(cat "$ROOT"/work/logs/*.log 2>/dev/null)
check "the log lists the addresses" sh -c "printf '%s' \"\$0\" | grep -q ' - KRInterface - Available IP(s) : '" "$log"
check "the log names the host" sh -c "printf '%s' \"\$0\" | grep -q 'getIPAdress => hostname = '" "$log"

# The panel's own controls, driven by mouse and keyboard, against a stand-in
# that publishes an aircraft and two devices (slots 1 and 3) and prints what
# the panel sends.
rm -f "$ROOT/run/"*
"$BIN/krpanelfeed" 60 fsx='C:\FSX' active=10 title="Boeing 737-800" profile=2 \
    "device=1,APL 737,0101,0104,0" "device=3,DSP Control 737,0102,0203,1" > "$ROOT/feed" & PIDS="$PIDS $!"
check "the stand-in window" waitFor KRINTERFACE KRInterface
"$BIN/KRPanel" & PIDS="$PIDS $!"
check "the panel" waitFor TForm1 "Kestrova - Control Panel"
sleep 1
X=$(xwininfo -name "Kestrova - Control Panel" | awk '/Absolute upper-left X/ {print $4}')
Y=$(xwininfo -name "Kestrova - Control Panel" | awk '/Absolute upper-left Y/ {print $4}')
# Right click on the second line (the display panel in slot 3), then "First Officer".
xdotool mousemove $((X + 100)) $((Y + 166)) click 3
sleep 1
xdotool mousemove $((X + 130)) $((Y + 196)) click 1
check "the side choice carries the slot" within 10 grep -qx "side 3 2" "$ROOT/feed"
id=$(xwininfo -name "Kestrova - Control Panel" | awk '/Window id:/ {print $4}')
import -window "$id" "$ART/panel-native-devices.png"
# Edit, Save: the profile shown; Edit, a typed name, Save: -1.
xdotool mousemove $((X + 563)) $((Y + 47)) click 1
sleep 0.5
xdotool mousemove $((X + 563)) $((Y + 47)) click 1
check "Save sends the profile" within 10 grep -qx "profile 2" "$ROOT/feed"
xdotool mousemove $((X + 563)) $((Y + 47)) click 1
sleep 0.5
xdotool mousemove $((X + 380)) $((Y + 79)) click 1 key End key --repeat 20 BackSpace type "My own 737"
sleep 0.5
xdotool mousemove $((X + 563)) $((Y + 47)) click 1
check "Save with a typed name sends -1" within 10 grep -qx "profile -1" "$ROOT/feed"
"$BIN/krmsg" TForm1 - 0x10 >/dev/null
"$BIN/krmsg" KRINTERFACE - 0x10 >/dev/null

echo "$FAILS failed"
[ "$FAILS" -eq 0 ]
