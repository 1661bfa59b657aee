#!/bin/sh
# KRInterface.exe with the simulator emulator under Wine: detection of each
# simulator within one throttle period, SimConnect found by name, in the FSX
# assembly folder or not at all, the title, FSUIPC, the module ping, and the
# link dropped when the simulator quits.
BIN=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
scratch
SXS="$WINEPREFIX/drive_c/windows/winsxs/x86_microsoft.flightsimulator.simconnect_67c7c14424d61b5b_10.0.61259.0_none_55f5ecdc14f60568"
trap 'exec 3>&- 2>/dev/null; rm -rf "$SCRATCH" "$SXS"' EXIT

printf '[SETUP]\r\nLOG=YES\r\nPORT=0\r\n' > KRInterface.ini
mkdir logs
cp "$BIN/simemulator.exe" fsx.exe
cp "$BIN/simemulator.exe" Prepar3D.exe
cp "$BIN/simemulator.exe" fs9.exe

# Starts the emulator $1 with its commands from the fifo on descriptor 3.
start_sim() {
    rm -f ctl emu.out
    mkfifo ctl
    # The whole path: the loader then needs no search to find the program.
    "$WINE" "$SCRATCH/$1" $2 < ctl > emu.out 2>&1 &
    SIM=$!
    exec 3>ctl
    wait_text emu.out " ready: " 60 || fail "$1 did not start: $(cat emu.out)"
}
quit_sim() {
    echo quit >&3
    wait_exit $SIM 30 || fail "the emulator did not quit"
    exec 3>&-
}
log_count() { cat logs/* | grep -cF "$1"; }

# FSX: SimConnect beside KRInterface.exe, found by name.
start_sim fsx.exe
"$WINE" "$BIN/KRInterface.exe" &
kri=$!
wait_text 'logs/*' "Detected Flight Simulator fsx.exe, hproc=" 60 || fail "FSX not detected"
wait_text 'logs/*' " - SimConnect - Loaded 'simconnect.dll' " 20 || fail "SimConnect not loaded"
wait_text 'logs/*' " - FSXComm - Attached to SimConnect " 20 || fail "not attached"
wait_text 'logs/*' " - FSCommMgr - FS version = 10.0.61637.0 " 20 || fail "no file version"
wait_text 'logs/*' " - FSComm - FSUIPC OK " 20 || fail "no FSUIPC"
wait_text 'logs/*' " - krinterface_core - Aircraft has changed ... " 20 || fail "no title"
ping=$(cat logs/* | grep -o 'KRIPC ping, sent [0-9-]*, received [0-9-]*' | head -1)
[ -n "$ping" ] || fail "no module ping"
set -- $(echo "$ping" | tr -d ',' | awk '{print $4, $6}')
[ "$1" = "$2" ] || fail "ping numbers differ: $ping"
pass "FSX detected, attached, title, FSUIPC, ping $1"

echo "title Airbus A320" >&3
wait_count 'logs/*' "Aircraft has changed ..." 2 20 || fail "title change not seen"
sleep 1   # a second change would follow within a few passes
[ "$(log_count 'Aircraft has changed ...')" = 2 ] || fail "title change not seen once"
quit_sim
wait_text 'logs/*' " - krinterface_core - FS disconnected ... " 30 || fail "link not dropped"
pass "title change raises one aircraft change; quit drops the link"

# Prepar3D, then Flight Simulator 2004, each found again within one throttle period.
start_sim Prepar3D.exe
wait_text 'logs/*' "Detected Flight Simulator prepar3d.exe, hproc=" 15 || fail "Prepar3D not detected"
wait_count 'logs/*' "Attached to SimConnect" 2 20 || fail "Prepar3D not attached"
# The link is complete once its FSUIPC connection and the aircraft are there.
wait_count 'logs/*' "FSUIPC OK" 2 20 || fail "FSUIPC with Prepar3D"
wait_count 'logs/*' "Aircraft has changed ..." 3 20 || fail "no title from Prepar3D"
quit_sim
wait_count 'logs/*' "FS disconnected ..." 2 30 || fail "Prepar3D link not dropped"
pass "Prepar3D detected under its mixed-case name and let go"

start_sim fs9.exe
wait_text 'logs/*' "Detected Flight Simulator fs9.exe, hproc=" 15 || fail "FS2004 not detected"
wait_text 'logs/*' " - FS9Comm - Attached : FSC version 1.5.0 " 20 || fail "FSConnect not attached"
wait_count 'logs/*' "FSUIPC OK" 3 20 || fail "FSUIPC with FS2004"
quit_sim
wait_count 'logs/*' "FS disconnected ..." 3 30 || fail "FS2004 link not dropped"
pass "FS2004 over FSConnect"
krmsg KRINTERFACE - 0x111 105 >/dev/null
wait_exit $kri 30 || fail "KRInterface did not exit"

# KRInterface.exe alone: no SimConnect anywhere, then one in the FSX assembly folder.
mkdir alone
cp "$BIN/KRInterface.exe" alone/
rm -rf logs; mkdir logs
start_sim fsx.exe --no-fsuipc
"$WINE" "$SCRATCH/alone/KRInterface.exe" &
kri=$!
wait_text 'logs/*' " - SimConnect - SimConnect.dll NOT FOUND " 60 || fail "absence not logged"
[ "$(log_count 'Attached to SimConnect')" = 0 ] || fail "attached without SimConnect"
mkdir -p "$SXS"
cp "$BIN/SimConnect.dll" "$SXS/simconnect.dll"
wait_text 'logs/*' "x86_microsoft.flightsimulator.simconnect_67c7c14424d61b5b_10.0.61259.0_none_55f5ecdc14f60568\\simconnect.dll' " 30 \
    || fail "not loaded from the assembly folder: $(grep SimConnect logs/*)"
wait_text 'logs/*' "Attached to SimConnect" 20 || fail "not attached from the assembly folder"
[ "$(log_count 'FSUIPC OK')" = 0 ] || fail "FSUIPC reported without FSUIPC"
sleep 2
[ "$(log_count 'FS disconnected')" = 0 ] || fail "the link did not stay without FSUIPC"
pass "SimConnect absent, then found in the FSX assembly folder; without FSUIPC the link stays"
quit_sim
krmsg KRINTERFACE - 0x111 105 >/dev/null
wait_exit $kri 30 || fail "KRInterface did not exit"
