#!/bin/sh
# Faults of files and of the control panel under Wine: a settings file that a
# user damaged, a logs folder that cannot be written, KRPanel.exe opened and
# closed again and again while KRInterface.exe runs.
BIN=$1
. "$(dirname "$0")/lib.sh"
scratch

# A port that is no number, a foreign key, another section and a last line
# without its end: the default port with a log line, the foreign lines kept.
mkdir logs
printf '[SETUP]\r\nLOG=YES\r\nPORT=abc\r\nMYOWN=keep me\r\n[OTHER]\r\nX=1' > KRInterface.ini
"$WINE" "$BIN/KRInterface.exe" &
pid=$!
wait_window KRINTERFACE || fail "no window with a damaged settings file"
wait_text 'logs/*' "PORT abc is not a port number from 1 to 65535, using 9000" 60 || fail "no log line for the port"
wait_text 'logs/*' "Listenning on port 9000" 60 || fail "not listening on the default port"
grep -q 'MYOWN=keep me' KRInterface.ini && grep -q 'X=1' KRInterface.ini || fail "foreign lines lost: $(od -c KRInterface.ini)"
krmsg KRINTERFACE - 0x111 32778 >/dev/null
wait_exit $pid || fail "did not exit after the damaged settings"
pass "a damaged settings file gives the default with a log line and keeps the foreign lines"

# An empty settings file: the defaults.
rm -rf logs
: > KRInterface.ini
"$WINE" "$BIN/KRInterface.exe" &
pid=$!
wait_window KRINTERFACE || fail "no window with an empty settings file"
krmsg KRINTERFACE - 0x111 32778 >/dev/null
wait_exit $pid || fail "did not exit after the empty settings"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after the empty settings"
pass "an empty settings file starts with the defaults"

# Logging on, but "logs" is a file: no log can be written, the program runs on.
printf '[SETUP]\r\nLOG=YES\r\nPORT=9000\r\n' > KRInterface.ini
echo "not a folder" > logs
"$WINE" "$BIN/KRInterface.exe" &
pid=$!
wait_window KRINTERFACE || fail "no window when the log cannot be written"
sleep 2
krmsg KRINTERFACE - 0 >/dev/null || fail "stopped when the log could not be written"
[ "$(cat logs)" = "not a folder" ] || fail "the file in the logs folder's place was changed"

# KRPanel.exe opened and closed ten times while KRInterface.exe runs.
i=0
while [ $i -lt 10 ]; do
    "$WINE" "$BIN/KRPanel.exe" &
    panel=$!
    wait_window TForm1 60 || fail "round $i: no panel window"
    krmsg TForm1 - 0x10 >/dev/null
    wait_exit $panel 60 || fail "round $i: the panel did not close"
    krmsg KRINTERFACE - 0 >/dev/null || fail "round $i: KRInterface stopped"
    i=$((i + 1))
done
krmsg KRINTERFACE - 0x111 32778 >/dev/null
wait_exit $pid || fail "did not exit after the panel rounds"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after the panel rounds"
pass "runs on without its log; KRPanel opened and closed ten times meanwhile"
