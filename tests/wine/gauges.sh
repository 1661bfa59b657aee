#!/bin/sh
# The gauge-based and Feelthere aircraft flown end to end under Wine:
# KRInterface.exe, the simulator emulator as fsx.exe with the add-ons' stand-ins
# (gauge modules loaded in its process, the cockpit programs' FSUIPC offsets),
# an E-Jet guidance panel (GDP190) and a 737 autopilot panel (APL737). The
# aircraft change by title: the module scan picks the Feelthere and PMDG
# profiles, the profile list the Aerosystem and Project Magenta ones.
BIN=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
NATIVE=${KR_NATIVE_BIN:-$BIN/../../linux/bin}
if [ -x "$NATIVE/krvirtualdevice" ]; then
    VDEV="$NATIVE/krvirtualdevice"
else
    VDEV="$WINE $BIN/krvirtualdevice.exe"
fi
scratch
trap 'exec 3>&- 4>&- 5>&- 2>/dev/null; rm -rf "$SCRATCH"' EXIT
printf '[SETUP]\r\nLOG=YES\r\nPORT=0\r\nCHECKFW=NO\r\n' > KRInterface.ini
printf '[fltsim.0]\r\ntitle=Aerosystem 737\r\nclass=AS737\r\nfsversion=10\r\n' >> KRInterface.ini
printf '[fltsim.1]\r\ntitle=Magenta 737\r\nclass=PM737\r\nfsversion=10\r\n' >> KRInterface.ini
mkdir logs
cp "$BIN/simemulator.exe" fsx.exe

# The stand-in mechanism itself, through the system's library loader.
probe=$("$WINE" "$BIN/../probes/addon_module_probe.exe" "$SCRATCH/probe" 2>/dev/null | tr -d '\r')
[ "$probe" = ok ] || fail "add-on module probe: $probe"
pass "an add-on module stand-in loads at its base, keeps its memory and file version, and goes"

mkfifo simctl gdpctl aplctl
"$WINE" "$SCRATCH/fsx.exe" --title "Feelthere E170" < simctl > emu.out 2>&1 &
sim=$!
exec 3>simctl
wait_text emu.out " ready: " 60 || fail "the emulator did not start: $(cat emu.out)"
echo "gauge load ejet.gau" >&3
wait_text emu.out "gauge ejet.gau loaded at 0x" 30 || fail "no E-Jet gauge: $(tail -3 emu.out)"
pass "the E-Jet gauge is a module of the emulator below 4 GiB"

"$WINE" "$BIN/KRInterface.exe" &
kri=$!
wait_text 'logs/*' "Listenning on port" 60 || fail "the device listener did not start"
port=$(cat logs/* | tr -d '\r' | sed -n 's/.* - SocketMgr - id=[0-9a-f]* Listenning on port \([0-9]*\) .*/\1/p' | head -1)
wait_text 'logs/*' "alias=PICEJET, id=8" 60 || fail "the module scan did not choose the E-Jet profile"
wait_text 'logs/*' " - FSComm - Gauge module ejet.gau at " 30 || fail "the gauge's memory base was not found"

$VDEV GDP190 --port "$port" < gdpctl > gdp.out 2>&1 &
gdp=$!
exec 4>gdpctl
$VDEV APL737 --port "$port" < aplctl > apl.out 2>&1 &
apl=$!
exec 5>aplctl
wait_text 'logs/*' ":LoadInputMap GDP190" 60 || fail "maps not loaded for the guidance panel: $(cat gdp.out)"
wait_text 'logs/*' ":LoadInputMap APL737" 60 || fail "maps not loaded for the autopilot panel: $(cat apl.out)"
pass "KRInterface.exe serves the E-Jet with both panels"

# Asks the emulator $1 until it prints $2 (up to 10 s).
answers() {
    n=0
    until [ $n -ge 20 ]; do
        before=$(grep -cF "$2" emu.out)
        echo "$1" >&3
        sleep 0.5
        [ "$(grep -cF "$2" emu.out)" -gt "$before" ] && return 0
        n=$((n + 1))
    done
    return 1
}
press() { echo "switch $2 1" >&$1; sleep 0.1; echo "switch $2 0" >&$1; }
# Whether LED $1 of the autopilot panel is on, from its printed state.
led_on() {
    echo state >&5
    sleep 0.3
    tr -d '\r' < apl.out | grep '^run flag' | tail -1 | grep -qE "LEDs on:( [0-9]+)* $1( |\$)"
}
led_off() { ! led_on "$1"; }
until_ok() {  # retries a check for up to 10 s
    n=0
    until "$@"; do n=$((n + 1)); [ $n -lt 20 ] || return 1; done
}
digit_run() {  # autopilot panel digit positions $1 down to $2
    echo state >&5
    sleep 0.3
    tr -d '\r' < apl.out | sed -n 's/^digits (position 23..0): //p' | tail -1 | cut -c$((24 - $1))-$((24 - $2))
}
# The altitude window: positions 13, 12, 10, 9 and 8 (11 is not one of its digits).
alt_is() {
    d=$(digit_run 13 8)
    [ "$(echo "$d" | cut -c1-2)$(echo "$d" | cut -c4-6)" = "$1" ]
}

echo "encoder 2 1" >&4
answers "gauge getf ejet.gau 644C:0990" "gauge ejet.gau 0x644C:0x0990 = 0.1" || fail "the FPA knob did not move the gauge's value"
press 4 62
answers "gauge get ejet.gau 63C0:03E8 1" "gauge ejet.gau 0x63C0:0x03E8 = 1" || fail "the bearing pointer did not cycle"
pass "the FPA knob and the bearing button write the gauge's memory"

press 4 0
wait_text emu.out "keystroke Ctrl+Shift+F" 10 || fail "Ctrl+Shift+F did not reach the simulator window: $(grep -E 'key|keystroke' emu.out | tail -8)"
press 4 7
wait_text emu.out "keystroke C" 10 || fail "C did not reach the simulator window"
pass "the E-Jet's shortcuts reach the emulator's window with their modifiers (SendInput)"

echo "gauge unload ejet.gau" >&3
wait_text emu.out "gauge ejet.gau unloaded" 10 || fail "the gauge did not unload"
echo "encoder 2 1" >&4
wait_text 'logs/*' " - FSComm - Gauge module ejet.gau unloaded: its memory reads 0" 20 || fail "the gauge's end was not noticed"
press 4 7
wait_count emu.out "keystroke C" 2 10 || fail "KRInterface.exe stopped serving after the gauge went"
kill -0 $kri 2>/dev/null || fail "KRInterface.exe ended"
pass "the gauge unloaded while flying: nothing written, nothing broken"

echo "gauge load b733main.gau" >&3
wait_text emu.out "gauge b733main.gau loaded at 0x" 30 || fail "no 737 gauge"
echo "gauge set b733main.gau 6438:0040 1 1" >&3
echo "title Feelthere 737-300" >&3
wait_text 'logs/*' "alias=PIC737X, id=4" 60 || fail "the module scan did not choose the Feelthere 737"
until_ok led_on 2 || fail "the CMD A lamp does not show the gauge's light"
echo "gauge unload b733main.gau" >&3
until_ok led_off 2 || fail "the CMD A lamp stays on after the gauge went"
pass "the Feelthere 737's lamps come from the gauge's memory and read 0 once it goes"

echo "gauge load PMDG_ACS.GAU" >&3
echo "gauge load pmdg_737ng_main.gau" >&3
wait_text emu.out "gauge pmdg_737ng_main.gau loaded at 0x" 30 || fail "no PMDG gauges"
echo "offset 62BC 4 4194304" >&3
echo "title PMDG 737-800" >&3
wait_text 'logs/*' "alias=PMDG737, id=1" 60 || fail "the module scan did not choose the PMDG 737"
until_ok led_on 9 || fail "the HDG lamp does not show the add-on's light"
echo "encoder 0 1" >&5
wait_text emu.out "keystroke Ctrl+Shift+D" 10 || fail "Ctrl+Shift+D did not reach the simulator window"
press 5 2
wait_text emu.out "keystroke A" 10 || fail "A did not reach the simulator window"
pass "the PMDG 737 reads its offsets and types its shortcuts into the simulator"

echo "offset 7374 2 120" >&3
echo "title Aerosystem 737-800" >&3
wait_text 'logs/*' "alias=AS737, id=11" 60 || fail "the profile list did not choose the Aerosystem 737"
wait_text emu.out "fsuipc write 0x07E2 1 = 100" 20 || fail "the Aerosystem program was not set up"
until_ok alt_is 12000 || fail "altitude window shows '$(digit_run 13 8)'"
echo "encoder 2 3" >&5
wait_text emu.out "aerosystem command 1 value 123" 20 || fail "no altitude command: $(grep aerosystem emu.out)"
until_ok alt_is 12300 || fail "altitude window shows '$(digit_run 13 8)' after the knob"
echo "switch 9 1" >&5
until_ok led_on 9 || fail "the HDG lamp did not follow the Aerosystem command"
echo "switch 9 0" >&5
pass "the Aerosystem 737 takes its commands and shows its lights"

echo "title Magenta 737" >&3
wait_text 'logs/*' "alias=PM737, id=5" 60 || fail "the profile list did not choose the Project Magenta 737"
until_ok led_off 9 || fail "the HDG lamp of the new aircraft is on"
echo "value 2 125" >&5
wait_text emu.out "fsuipc write 0x540A 2 = 125" 20 || fail "no selected altitude for the program"
echo "switch 9 1" >&5
wait_text emu.out "magenta request 0x5410 bit 25" 20 || fail "no HDG request"
until_ok led_on 9 || fail "the HDG lamp did not follow the program"
pass "the Project Magenta 737 takes its values and requests and shows its lights"

echo quit >&3
wait_exit $sim 30 || fail "the emulator did not quit"
[ -z "$(ls Gauges 2>/dev/null)" ] || fail "gauge files left behind: $(ls Gauges)"
echo quit >&4
echo quit >&5
wait_exit $gdp 10
wait_exit $apl 10
krmsg KRINTERFACE - 0x111 32778 >/dev/null
wait_exit $kri 30 || fail "KRInterface.exe did not exit"
