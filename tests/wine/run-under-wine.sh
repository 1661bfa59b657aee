#!/bin/sh
# Runs one Wine test script under a private X server, or (--setup) prepares the
# Wine prefix that the tests share. WINEPREFIX and WINE come from the caller.
set -u
: "${WINEPREFIX:?}" "${WINE:=wine}"
export WINEPREFIX WINE WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ "${1:-}" = "--setup" ]; then
    mkdir -p "$WINEPREFIX"
    "$WINE" wineboot -i >/dev/null 2>&1
    rc=$?
    # A crash that nobody catches must end the process, not wait in a dialog.
    "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    exit $rc
fi
script=$1
shift
# The Wine server makes the programs' sockets: it must be one started here, in
# this test's network namespace, not one left from before.
wineserver -k 2>/dev/null
wineserver -w
xvfb-run -a -s "-screen 0 1280x800x24" sh "$script" "$@"
rc=$?
wineserver -k 2>/dev/null
wineserver -w
exit $rc
