#!/bin/sh
# KRInterface.exe under Wine: first start, exit commands, log, single instance.
BIN=$1
. "$(dirname "$0")/lib.sh"
scratch

# First start in an empty folder: the settings file appears with the port.
"$WINE" "$BIN/KRInterface.exe" &
pid=$!
wait_window KRINTERFACE || fail "no KRINTERFACE window"
grep -q '^\[SETUP\]' KRInterface.ini && grep -q '^PORT=9000' KRInterface.ini || fail "settings file: $(od -c KRInterface.ini)"
[ -d logs ] && fail "logs folder must not be created"
pass "first start creates KRInterface.ini with PORT=9000"

# The window menu's Exit command (105) ends it.
krmsg KRINTERFACE - 0x111 105 >/dev/null
wait_exit $pid || fail "did not exit on command 105"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
pass "exits on command 105"

# WM_CLOSE ends it too.
"$WINE" "$BIN/KRInterface.exe" &
pid=$!
wait_window KRINTERFACE || fail "no window on the second start"
krmsg KRINTERFACE - 0x10 >/dev/null
wait_exit $pid || fail "did not exit on WM_CLOSE"
pass "exits on WM_CLOSE"

# The simulators are looked up in the 32-bit registry view of this 64-bit system.
fsx=$("$WINE" winepath -w "$SCRATCH/fsx" 2>/dev/null | tr -d '\r')
mkdir fsx
"$WINE" reg add 'HKLM\Software\Wow6432Node\Microsoft\microsoft games\flight simulator\10.0' \
    /v SetupPath /d "$fsx" /f >/dev/null 2>&1 || fail "cannot seed the registry"
"$WINE" reg add 'HKLM\Software\Wow6432Node\Lockheed Martin\Prepar3D V2' \
    /v SetupPath /d 'C:\no\such\folder' /f >/dev/null 2>&1

# With logging on: the log's shape, and a second copy refused.
printf '[SETUP]\r\nLOG=YES\r\nPORT=9000\r\n' > KRInterface.ini
mkdir logs
"$WINE" "$BIN/KRInterface.exe" &
first=$!
wait_window KRINTERFACE || fail "no window with logging on"
sleep 1.2   # the second copy's log must carry another second in its name
"$WINE" "$BIN/KRInterface.exe" &
second=$!
wait_text 'logs/*' "Process already running." 60 || fail "second copy not refused"
# It shows its error box; answer it as a person would.
n=0
until wait_exit $second 1; do
    krmsg '#32770' KRInterface 0x111 1 >/dev/null
    n=$((n + 1)); [ $n -lt 60 ] || fail "second copy did not end"
done
krmsg KRINTERFACE - 0 >/dev/null || fail "first copy stopped"
pass "second copy refused, first keeps running"

krmsg KRINTERFACE - 0x111 32778 >/dev/null
wait_exit $first || fail "did not exit on command 32778"
[ "$(ls logs | wc -l)" = 2 ] || fail "expected two logs: $(ls logs)"
firstlog=logs/$(ls logs | head -1)
secondlog=logs/$(ls logs | tail -1)
grep -q ' - krinterface - Process already running. ' "$secondlog" || fail "refusal line"
for f in "$firstlog" "$secondlog"; do check_log_shape "$f" || fail "log shape of $f"; done
tail -1 "$firstlog" | grep -q ' - KRInterface - Closing ' || fail "last line is not Closing"
grep -q ' - Config - OS Version = ' "$firstlog" || fail "no OS version line"
grep -q ' - KRInterface -  Version 1.0.0.0 ' "$firstlog" || fail "version from the resource"
pass "log lines match the format; Closing at the end"
grep -qF " - Config - FSX path = $fsx [OK] " "$firstlog" || fail "FSX not found in the registry"
grep -qF ' - Config - P3DV2 path = C:\no\such\folder [ERROR] ' "$firstlog" || fail "missing P3D folder not reported"
grep -q 'FS9 path' "$firstlog" && fail "an absent simulator was logged"
pass "simulators found under Wow6432Node"
