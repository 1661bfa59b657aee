#!/bin/sh
# The iFly 737 and the Aerosoft A320 flown end to end under Wine: KRInterface.exe,
# the simulator emulator as fsx.exe with the add-ons' stand-ins (the iFly SDK's
# shared memories, the A320's fmgs.dll in its process), a 737 autopilot panel,
# a 737 CDU and an A320 MCDU terminal, and a NAV radio. With the iFly add-on
# paused, the simulator's own controls still get through.
BIN=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
NATIVE=${KR_NATIVE_BIN:-$BIN/../../linux/bin}
if [ -x "$NATIVE/krvirtualdevice" ]; then
    VDEV="$NATIVE/krvirtualdevice"
else
    VDEV="$WINE $BIN/krvirtualdevice.exe"
fi
scratch
trap 'exec 3>&- 4>&- 5>&- 6>&- 2>/dev/null; rm -rf "$SCRATCH"' EXIT
printf '[SETUP]\r\nLOG=YES\r\nPORT=0\r\nCHECKFW=NO\r\n' > KRInterface.ini
mkdir logs
cp "$BIN/simemulator.exe" fsx.exe

mkfifo simctl aplctl cductl navctl
"$WINE" "$SCRATCH/fsx.exe" --title "iFly 737-800" < simctl > emu.out 2>&1 &
sim=$!
exec 3>simctl
wait_text emu.out " ready: " 60 || fail "the emulator did not start: $(cat emu.out)"
echo "gauge load iFly737-throttle.gau" >&3
echo "ifly on" >&3
echo "ifly text 1 0 0 IFLY INIT" >&3
echo "ifly attr 1 0 0 1 1" >&3
echo "ifly state 512 1" >&3
wait_text emu.out "ifly word set" 30 || fail "the iFly stand-in did not start: $(tail -5 emu.out)"

"$WINE" "$BIN/KRInterface.exe" &
kri=$!
wait_text 'logs/*' "Listenning on port" 60 || fail "the device listener did not start"
port=$(cat logs/* | tr -d '\r' | sed -n 's/.* - SocketMgr - id=[0-9a-f]* Listenning on port \([0-9]*\) .*/\1/p' | head -1)
wait_text 'logs/*' "alias=IFLY737, id=7" 60 || fail "the module scan did not choose the iFly 737"

$VDEV APL737 --port "$port" < aplctl > apl.out 2>&1 &
apl=$!
exec 4>aplctl
$VDEV FMT --port "$port" --plain < cductl > cdu.out 2>&1 &
cdu=$!
exec 5>cductl
$VDEV NRD737 --port "$port" < navctl > nav.out 2>&1 &
nav=$!
exec 6>navctl
wait_text 'logs/*' ":LoadInputMap APL737" 60 || fail "maps not loaded for the autopilot panel: $(cat apl.out)"
wait_text cdu.out "LINE00:IFLY INIT;C20002" 30 || fail "the CDU title did not arrive: $(tail -5 cdu.out)"
pass "KRInterface.exe reads the iFly SDK's memories: the CDU title with its colour"

press() { echo "switch $2 1" >&$1; sleep 0.1; echo "switch $2 0" >&$1; }
press 4 2
wait_text emu.out "ifly command 0x00B8" 20 || fail "CMD A did not reach the add-on"
echo "encoder 3 -3" >&4
wait_count emu.out "ifly command 0x00E0" 3 20 || fail "the heading knob did not send three commands"
echo "key 0" >&5
wait_text emu.out "ifly command 0x03F8" 20 || fail "the CDU key did not reach the add-on"
pass "panel and CDU inputs are the add-on's commands, one per knob step"

echo "ifly pause" >&3
wait_text emu.out "ifly paused" 10 || fail "the stand-in did not pause"
press 4 2
echo "encoder 3 5" >&4
press 6 0
wait_text emu.out "event NAV1_RADIO_SWAP" 20 || fail "the NAV transfer did not reach the simulator with the add-on paused"
wait_text 'logs/*' "did not take a command within 100 ms" 20 || fail "the stalled add-on was not logged"
echo "ifly resume" >&3
wait_count emu.out "ifly command 0x00B8" 2 20 || fail "the waiting command was not taken after the pause"
pass "a paused iFly add-on does not hold up the cockpit"

# The A320: its module in the simulator's process, its MCDU on an A320 terminal.
echo "quit" >&5
wait_exit $cdu 10
echo "a320 load 3" >&3
wait_text emu.out "a320 fmgs.dll build 3 loaded at 0x" 30 || fail "no fmgs.dll: $(tail -3 emu.out)"
echo "a320 item 0 0 9 4 1 INIT" >&3
echo "gauge unload iFly737-throttle.gau" >&3
echo "title Aerosoft A320" >&3
wait_text 'logs/*' "alias=ASA320X, id=10" 60 || fail "the module scan did not choose the A320"
wait_text 'logs/*' " - ASA320X - CDU Data Link OK" 30 || fail "the A320 build was not recognised"
$VDEV FMTA320 --port "$port" --plain < cductl > mcdu.out 2>&1 &
mcdu=$!
exec 5>cductl
wait_text mcdu.out "LINE00:         INIT           ;C210904" 30 || fail "the MCDU title did not arrive: $(tail -5 mcdu.out)"
echo "key 0" >&5
n=0
until [ $n -ge 20 ]; do
    echo "modvar MCDU_A" >&3
    sleep 0.5
    grep -qF "modvar MCDU_A = 1" emu.out && break
    n=$((n + 1))
done
grep -qF "modvar MCDU_A = 1" emu.out || fail "the MCDU key did not reach the module channel"
pass "the A320's MCDU is read from its module and its keys go through the module channel"

echo quit >&3
wait_exit $sim 30 || fail "the emulator did not quit"
echo quit >&4
echo quit >&5
echo quit >&6
wait_exit $apl 10
wait_exit $mcdu 10
wait_exit $nav 10
krmsg KRINTERFACE - 0x111 32778 >/dev/null
wait_exit $kri 30 || fail "KRInterface.exe did not exit"
