#!/bin/sh
# The crash guard of the Windows build: a minidump and the message box when
# logging and dumps are on; no catching when logging is off.
BIN=$1
PROBES=$BIN/../probes
. "$(dirname "$0")/lib.sh"
scratch
mkdir logs
temp=$("$WINE" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
dumps=$("$WINE" winepath -u "$temp\\KRInterface" 2>/dev/null)
[ -n "$dumps" ] || fail "no temporary folder"
rm -rf "$dumps"

"$WINE" "$PROBES/crash_probe.exe" on > out.txt 2>/dev/null &
pid=$!
# The box "KRInterface Mini Dump" waits for its OK.
n=0
until wait_exit $pid 1; do
    krmsg '#32770' 'KRInterface Mini Dump' 0x111 1 >/dev/null
    n=$((n + 1)); [ $n -lt 90 ] || fail "probe did not end"
done
tr -d '\r' < out.txt | grep -qx 'handled after=0' || fail "probe said: $(cat out.txt)"
dump=$(ls "$dumps" 2>/dev/null | head -1)
echo "$dump" | grep -qP '^\d{8}-\d{6}-\d+-\d+\.dmp$' || fail "dump name: '$dump'"
[ "$(head -c 4 "$dumps/$dump")" = "MDMP" ] || fail "not a minidump"
log=logs/$(ls logs | head -1)
grep -q ' - KRInterface - Trace mark 0 = 12 ' "$log" || fail "trace marks not logged"
grep -q ' - KRInterface - Trace mark ptr = 1 ' "$log" || fail "trace position not logged"
grep -q "Ooops, core process crashed, dump file created at .*KRInterface.$dump" "$log" || fail "dump message"
pass "handled crash writes a minidump and goes on"

"$WINE" "$PROBES/crash_probe.exe" off > out.txt 2>/dev/null
code=$?
tr -d '\r' < out.txt | grep -q '^handled after' && fail "caught while logging was off"
# It died at the fault: it never came to say how the step ended. (The exit code
# that Wine's debugger leaves a killed process is mostly the fault's, but not
# always: it is shown, not judged.)
tr -d '\r' < out.txt | grep -q 'after=' && fail "went on after the fault: $(cat out.txt)"
pass "not caught with logging off: died at the fault (exit $code)"
