#!/bin/sh
# KRInterface.exe under Wine identifies devices that connect over loopback: a
# first-generation panel (APL737: descriptor, stored data, start messages) and a
# CDU terminal (FMT: identification fields, greeting screen). The devices are
# played by the virtual device program: the native one next to the win64 build
# (build/linux/bin, or $KR_NATIVE_BIN), else the Windows one under Wine.
BIN=$1
. "$(dirname "$0")/lib.sh"
NATIVE=${KR_NATIVE_BIN:-$BIN/../../linux/bin}
if [ -x "$NATIVE/krvirtualdevice" ]; then
    vdev() { "$NATIVE/krvirtualdevice" "$@"; }
elif [ -f "$BIN/krvirtualdevice.exe" ]; then
    vdev() { "$WINE" "$BIN/krvirtualdevice.exe" "$@"; }
else
    fail "no virtual device program (looked in $NATIVE and $BIN)"
fi
scratch
mkdir logs

# Port 0: the system picks a free port, which the log names.
printf '[SETUP]\r\nLOG=YES\r\nPORT=0\r\nCHECKFW=NO\r\n' > KRInterface.ini
"$WINE" "$BIN/KRInterface.exe" &
pid=$!
wait_window KRINTERFACE || fail "no KRINTERFACE window"
wait_text 'logs/*' "Listenning on port" 60 || fail "the device listener did not start"
port=$(cat logs/* | tr -d '\r' | sed -n 's/.* - SocketMgr - id=[0-9a-f]* Listenning on port \([0-9]*\) .*/\1/p' | head -1)
[ -n "$port" ] && [ "$port" != 0 ] || fail "no port in the log"
pass "listening on port $port"

vdev APL737 --port "$port" --hw 1.02 --sw 1.27 --exit-after 4000 < /dev/null > panel.txt 2>&1 &
panel=$!
wait_text 'logs/*' " - DeviceMgr - Device Driver 0, Descriptor : Kestrova APL737  " 60 || fail "APL737 not matched: $(cat panel.txt)"
wait_text 'logs/*' " - krinterface_core - Device APL 737 sw:1.27 hw:1.02 " 60 || fail "APL737 not identified"
wait_text panel.txt "<- keep-alive settings timer=0 retries=0 restart=0" 30 || fail "start messages: $(cat panel.txt)"
tr -d '\r' < panel.txt | grep -A4 -xF "<- run flag 0" | tr '\n' '|' |
    grep -qF "<- run flag 0|<- stored data read at 0, 8 bytes|<- stored data read at 8, 8 bytes|<- stored data read at 16, 8 bytes|<- stored data read at 24, 8 bytes|" ||
    fail "stored data not read in four parts: $(cat panel.txt)"
tr -d '\r' < panel.txt | grep -qxF "<- run flag 1" || fail "no run flag 1"
wait_exit $panel 30 || fail "the panel program did not end"
wait_text 'logs/*' " - DeviceMgr - Disconnected APL 737 " 30 || fail "APL737 removal not logged"
pass "first-generation panel identified, started and removed"

vdev FMT --port "$port" --alias FO --serial 1234567 --hwver 1.0.1 --swver 1.05 --side 1 --exit-after 4000 \
    < /dev/null > cdu.txt 2>&1 &
cdu=$!
wait_text 'logs/*' " - DeviceMgr - Device Driver 0, Descriptor : Kestrova FMT  " 60 || fail "FMT not matched: $(cat cdu.txt)"
wait_text 'logs/*' " - krinterface_core - Device Kestrova CDU 737 sw:1.00 hw:1.01 " 60 || fail "FMT not identified"
wait_text cdu.txt '<- text "LINE04:        CONNECTED       "' 30 || fail "no greeting: $(cat cdu.txt)"
wait_text cdu.txt '<- text "LINE12:<DISCONNECT             "' 30 || fail "greeting incomplete: $(cat cdu.txt)"
tr -d '\r' < cdu.txt | grep -qxF '<- text "LINE08:       Version 1.0.0.0   "' || fail "version line: $(cat cdu.txt)"
wait_exit $cdu 30 || fail "the terminal program did not end"
wait_text 'logs/*' " - DeviceMgr - Disconnected Kestrova CDU 737 " 30 || fail "FMT removal not logged"
pass "CDU terminal identified with its fields and greeted"

krmsg KRINTERFACE - 0x111 105 >/dev/null
wait_exit $pid || fail "KRInterface did not exit"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
for f in logs/*; do check_log_shape "$f" || fail "log shape of $f"; done
pass "clean exit; every log line well formed"
