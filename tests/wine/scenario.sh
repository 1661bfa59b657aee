#!/bin/sh
# A cockpit flown end to end under Wine: KRInterface.exe, the simulator emulator
# as fsx.exe and a virtual autopilot panel (APL737) with the Default profile. The
# panel is the native virtual device program next to the win64 build
# (build/linux/bin, or $KR_NATIVE_BIN), else the Windows one under Wine.
BIN=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
NATIVE=${KR_NATIVE_BIN:-$BIN/../../linux/bin}
if [ -x "$NATIVE/krvirtualdevice" ]; then
    VDEV="$NATIVE/krvirtualdevice"
else
    VDEV="$WINE $BIN/krvirtualdevice.exe"
fi
scratch
trap 'exec 3>&- 4>&- 2>/dev/null; rm -rf "$SCRATCH"' EXIT
printf '[SETUP]\r\nLOG=YES\r\nPORT=0\r\nCHECKFW=NO\r\n' > KRInterface.ini
mkdir logs
cp "$BIN/simemulator.exe" fsx.exe

mkfifo simctl panelctl
"$WINE" "$SCRATCH/fsx.exe" < simctl > emu.out 2>&1 &
sim=$!
exec 3>simctl
wait_text emu.out " ready: " 60 || fail "the emulator did not start: $(cat emu.out)"
"$WINE" "$BIN/KRInterface.exe" &
kri=$!
wait_text 'logs/*' "Listenning on port" 60 || fail "the device listener did not start"
port=$(cat logs/* | tr -d '\r' | sed -n 's/.* - SocketMgr - id=[0-9a-f]* Listenning on port \([0-9]*\) .*/\1/p' | head -1)
wait_text 'logs/*' " - krinterface_core - Aircraft has changed ... " 60 || fail "no aircraft"

$VDEV APL737 --port "$port" < panelctl > panel.out 2>&1 &
panel=$!
exec 4>panelctl
wait_text 'logs/*' " - krinterface_core - Device APL 737 sw:" 60 || fail "panel not identified: $(cat panel.out)"
wait_text 'logs/*' ":LoadInputMap APL737" 30 || fail "maps not loaded for the panel"
pass "emulator, KRInterface.exe and the panel are linked"

# The panel's state as its program prints it: digit position P of the last
# "digits (position 23..0)" line, and whether LED I is on.
digits() {
    echo state >&4
    sleep 0.3
    tr -d '\r' < panel.out | sed -n 's/^digits (position 23..0): //p' | tail -1
}
digit_run() { digits | cut -c$((24 - $1))-$((24 - $2)); }  # positions $1 down to $2
led_on() {
    echo state >&4
    sleep 0.3
    tr -d '\r' < panel.out | grep '^run flag' | tail -1 | grep -qE "LEDs on:( [0-9]+)* $1( |\$)"
}
until_ok() {  # retries a check for up to 10 s
    n=0
    until "$@"; do n=$((n + 1)); [ $n -lt 20 ] || return 1; done
}

echo "switch 2 1" >&4
sleep 0.1
echo "switch 2 0" >&4
wait_text emu.out "event AP_MASTER" 10 || fail "CMD A did not reach the emulator: $(tail -5 emu.out)"
until_ok led_on 2 || fail "the CMD A lamp is not on"
pass "CMD A reaches the emulator as AP_MASTER and lights its lamp"

# Not the emulator's own heading (100): the window shows it only once the
# emulator has taken the command.
echo "set AUTOPILOT HEADING LOCK DIR = 120" >&3
hdg_is() { [ "$(digit_run 16 14)" = "$1" ]; }
until_ok hdg_is 120 || fail "heading window shows '$(digit_run 16 14)', not 120"
for i in 1 2 3; do echo "encoder 3 1" >&4; sleep 0.1; done
n=0
until [ "$(grep -c 'event HEADING_BUG_INC' emu.out)" = 3 ]; do
    n=$((n + 1)); [ $n -lt 50 ] || fail "HEADING_BUG_INC $(grep -c 'event HEADING_BUG_INC' emu.out) times"; sleep 0.2
done
until_ok hdg_is 123 || fail "heading window shows '$(digit_run 16 14)', not 123"
pass "three detents send HEADING_BUG_INC three times; the window follows"

echo "set AUTOPILOT VERTICAL HOLD VAR = -1500" >&3
vs_is() { [ "$(digit_run 7 3)" = "41500" ]; }  # the minus symbol (4) stands at position 7
until_ok vs_is || fail "vertical speed window shows '$(digit_run 7 3)'"
pass "-1500 shows 1500 with the minus symbol"

echo "set Light Panel = 1" >&3
light_is() {
    echo state >&4
    sleep 0.3
    tr -d '\r' < panel.out | grep '^channels:' | tail -1 | grep -q ' 1=1 .* 4=30'
}
until_ok light_is || fail "backlight: $(tr -d '\r' < panel.out | grep '^channels:' | tail -1)"
pass "panel lighting gives backlight level 30"

echo quit >&3
wait_exit $sim 30 || fail "the emulator did not quit"
wait_text 'logs/*' " - krinterface_core - FS disconnected ... " 30 || fail "link not dropped"
dark() { ! led_on 2 && [ "$(digit_run 16 14)" = "___" ]; }
until_ok dark || fail "the panel is not dark"
pass "the emulator's end turns the panel dark"

echo quit >&4
wait_exit $panel 10
krmsg KRINTERFACE - 0x111 32778 >/dev/null
wait_exit $kri 30 || fail "KRInterface.exe did not exit"
