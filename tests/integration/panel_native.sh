#!/bin/sh
# KRInterface and the native KRPanel together on an X display (run it under
# xvfb-run): the tray command starts the panel once and afterwards brings the
# open one forward, the panel answers refresh and show requests, a second copy
# ends at once, and a screenshot of the panel is kept (it shows FSX "Installed"
# from the path that KRInterface published at its start).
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

"$BIN/krmsg" TForm1 "Kestrova - Control Panel" 0x10 >/dev/null
"$BIN/krmsg" KRINTERFACE - 0x111 32778 >/dev/null
sleep 1
log=$(cat "$ROOT"/work/logs/*.log 2>/dev/null)
check "the log lists the addresses" sh -c "printf '%s' \"\$0\" | grep -q ' - KRInterface - Available IP(s) : '" "$log"
check "the log names the host" sh -c "printf '%s' \"\$0\" | grep -q 'getIPAdress => hostname = '" "$log"
check "both programs ended" sh -c "! $BIN/krmsg KRINTERFACE - 0 2>/dev/null && ! $BIN/krmsg TForm1 - 0 2>/dev/null"

echo "$FAILS failed"
[ "$FAILS" -eq 0 ]
