#!/bin/sh
# KRInterface.exe preparing FSX under Wine, in a prefix of its own (so its user
# profile and registry are scratch ones): the first start copies the module
# into the registered FSX folder and adds it to the user's hand-edited add-on
# list, shows "Hi Captain" and ends by itself; the second start leaves every
# file as it is and keeps running; a newer shipped module replaces the
# installed one. Then the firewall check against Wine's firewall objects, the
# version reader over real and cut libraries, and "/dpinst": with Wine's own
# driver library (which accepts any file) and with a stand-in that answers as
# Windows does for a missing file (-4 and the Portuguese message).
BIN=$(cd "$1" && pwd)
PROBES=$(cd "$BIN/../probes" && pwd)
. "$(dirname "$0")/lib.sh"
scratch
export WINEPREFIX="$SCRATCH/prefix"
trap 'wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; rm -rf "$SCRATCH"' EXIT
"$WINE" wineboot -i >/dev/null 2>&1 || fail "cannot make a Wine prefix"
"$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1

winpath() { "$WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unixpath() { "$WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
# The text of the message box captioned KRInterface, empty when there is none.
box_text() {
    "$WINE" "$PROBES/window_layout.exe" '#32770' KRInterface 2>/dev/null | tr -d '\r' |
        awk -F '\t' '$1 == "label" && $5 != "" {print $5}'
}
# Waits up to $2 seconds for a box whose text holds $1, then presses its OK.
answer_box() {
    n=0
    until box_text | grep -qF "$1"; do
        n=$((n + 1)); [ $n -lt $(( ${2:-60} * 2 )) ] || return 1
        sleep 0.5
    done
    krmsg '#32770' KRInterface 0x111 1 >/dev/null
}
no_box() { ! "$WINE" "$BIN/krmsg.exe" '#32770' KRInterface 0 >/dev/null 2>&1; }
fingerprint() { for f in "$@"; do stat -c '%n %s %Y' "$f"; md5sum < "$f"; done; }

# The installation folder: the built programs' Modules (the add-on list
# template) and a stand-in for the in-simulator module.
mkdir inst inst/logs fsx
cp -r "$BIN/Modules" inst/ || fail "the build put no Modules folder beside the programs"
cmp -s inst/Modules/dll.xml "$(dirname "$0")/../../installer/Modules/dll.xml" || fail "Modules/dll.xml is not the shipped template"
cp "$PROBES/krmodule-1.3.0.0.dll" inst/Modules/KRInterface.dll
printf '[SETUP]\r\nLOG=YES\r\nPORT=9000\r\n' > inst/KRInterface.ini
"$WINE" reg add 'HKLM\Software\Wow6432Node\Microsoft\microsoft games\flight simulator\10.0' \
    /v SetupPath /d "$(winpath "$SCRATCH/fsx")" /f >/dev/null 2>&1 || fail "cannot seed the registry"

# The user's add-on list, edited by hand: CR LF, another add-on, text after the document.
profile=$(unixpath "$("$WINE" cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')")
[ -d "$profile" ] || fail "no user profile folder ($profile)"
list="$profile/AppData/Roaming/Microsoft/FSX/dll.xml"
mkdir -p "$(dirname "$list")"
head='<?xml version="1.0" encoding="Windows-1252"?>\r\n<SimBase.Document Type="Launch" version="1,0">\r\n\t<Launch.Addon>\r\n\t\t<Name>Other add-on</Name>\r\n\t\t<Path>Modules\\other.dll</Path>\r\n\t</Launch.Addon>\r\n'
entry='\t<Launch.Addon>\r\n\t\t<Name>KRInterface</Name>\r\n\t\t<Disabled>False</Disabled>\r\n\t\t<Path>Modules\\KRInterface.dll</Path>\r\n\t\t<DllStartName>module_init</DllStartName>\r\n\t\t<DllStopName>module_deinit</DllStopName>\r\n\t</Launch.Addon>\r\n'
tail='</SimBase.Document>\r\n<!-- edited by hand -->\r\n'
printf "$head$tail" > "$list"
printf "$head$tail" > original.xml
printf "$head$entry$tail" > expected.xml
cd inst

# First start: install, tell the user, end.
"$WINE" "$BIN/KRInterface.exe" &
pid=$!
answer_box "Hi Captain, we finished to setup KRInterface at your system. You need to re-start your Flight Simulator and KRInterface in order to take effect" 90 ||
    fail "no Hi Captain box: $(box_text)"
wait_exit $pid 60 || fail "the first start did not end by itself"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
cmp -s "$SCRATCH/fsx/Modules/KRInterface.dll" Modules/KRInterface.dll || fail "module not copied into FSX"
cmp -s "$list" ../expected.xml || fail "add-on list: $(od -c "$list" | head -40)"
cmp -s "$list.krinterface.bak" ../original.xml || fail "no backup of the list"
[ -e "$list.krinterface.tmp" ] && fail "a temporary list was left"
tr -d '\r' < KRInterface.ini | grep -A1 '^\[FSX\]' | grep -qx 'DLLXML=YES' || fail "DLLXML: $(cat KRInterface.ini)"
log1=logs/$(ls logs | tail -1)
grep -q ' - Config - KRInterface.dll update from:0.0.0.0 to 1.3.0.0 ' "$log1" || fail "no update line"
grep -q ' - Config - KRInterface.dll updated ' "$log1" || fail "no updated line"
tail -1 "$log1" | grep -q ' - KRInterface - Closing ' || fail "the first start did not close its log"
check_log_shape "$log1" || fail "log shape"
pass "first start installs the module and the list entry, says Hi Captain and ends"

# Wine's firewall objects answer: the check logs what they say and asks nothing.
grep -q ' - WinFW - Firewall is off. ' "$log1" || fail "firewall lines: $(grep WinFW "$log1")"
[ "$(grep -c ' - WinFW - ' "$log1")" = 1 ] || fail "unexpected firewall lines: $(grep WinFW "$log1")"
pass "firewall check against Wine's objects: $(grep ' - WinFW - ' "$log1" | sed 's/.* - WinFW - //')"

# Second start: nothing changes and the program keeps running.
before=$(fingerprint "$list" "$list.krinterface.bak" "$SCRATCH/fsx/Modules/KRInterface.dll" KRInterface.ini)
sleep 1.2   # a log of its own second
"$WINE" "$BIN/KRInterface.exe" &
pid=$!
wait_window KRINTERFACE || fail "the second start has no window"
no_box || fail "the second start shows a box: $(box_text)"
krmsg KRINTERFACE - 0x111 32778 >/dev/null
wait_exit $pid || fail "the second start did not exit on command"
after=$(fingerprint "$list" "$list.krinterface.bak" "$SCRATCH/fsx/Modules/KRInterface.dll" KRInterface.ini)
[ "$before" = "$after" ] || fail "files changed: $before // $after"
log2=logs/$(ls logs | tail -1)
[ "$log2" != "$log1" ] || fail "no second log"
grep -q 'KRInterface.dll update' "$log2" && fail "the second start updated the module"
pass "second start leaves everything as it is"

# A newer shipped module replaces the installed one; the list stays.
cp "$PROBES/krmodule-1.3.1.0.dll" Modules/KRInterface.dll
sleep 1.2
"$WINE" "$BIN/KRInterface.exe" &
pid=$!
wait_window KRINTERFACE || fail "no window with the newer module"
no_box || fail "a box with the newer module: $(box_text)"
krmsg KRINTERFACE - 0x111 32778 >/dev/null
wait_exit $pid || fail "did not exit on command"
log3=logs/$(ls logs | tail -1)
grep -q ' - Config - KRInterface.dll update from:1.3.0.0 to 1.3.1.0 ' "$log3" || fail "no update to 1.3.1.0"
cmp -s "$SCRATCH/fsx/Modules/KRInterface.dll" Modules/KRInterface.dll || fail "the newer module was not copied"
cmp -s "$list" ../expected.xml || fail "the list changed"
pass "a newer module replaces the installed one"

# The version reader of the Windows build over real libraries and cut ones.
head -c 3000 "$PROBES/krmodule-1.3.0.0.dll" > cut.dll
: > empty.dll
versions=$("$WINE" "$PROBES/setup_probe.exe" version "$(winpath "$PROBES/krmodule-1.3.0.0.dll")" \
    "$(winpath "$PROBES/krmodule-1.3.1.0.dll")" "$(winpath "$BIN/KRInterface.exe")" cut.dll empty.dll missing.dll |
    tr -d '\r' | awk '{print $1}' | tr '\n' ' ')
[ "$versions" = "1.3.0.0 1.3.1.0 1.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 " ] || fail "versions: $versions"
pass "file versions: $versions"

# The settings file written by the Windows build: the change is made on a copy
# that takes the file's place, and a file ending in a bare carriage return still
# gets its new key on a line of its own.
printf '[SETUP]\r\nLOG=YES\r' > settings.ini
result=$("$WINE" "$PROBES/setup_probe.exe" settings '.\settings.ini' SETUP PORT 9000 LOG | tr -d '\r' | tr '\n' ' ')
[ "$result" = "ok PORT=9000 LOG=YES " ] || fail "settings after a write: $result ($(od -c settings.ini | head -5))"
[ ! -e settings.ini.kr-new ] || fail "the copy was left behind"
result=$("$WINE" "$PROBES/setup_probe.exe" settings '.\new.ini' SETUP PORT 9000 | tr -d '\r' | tr '\n' ' ')
[ "$result" = "ok PORT=9000 " ] || fail "a new settings file: $result"
pass "settings written through a copy: $(od -An -c settings.ini | tr -s ' ' | head -2 | tr '\n' ' ')"

# "/dpinst" with Wine's driver library: it accepts the file, so no message, and the program ends.
"$WINE" "$BIN/KRInterface.exe" /dpinst 'C:\no\such\driver.inf' &
pid=$!
wait_exit $pid 60 || fail "/dpinst did not end (a box?): $(box_text)"
[ "$EXIT_CODE" = 0 ] || fail "/dpinst exit code $EXIT_CODE"
pass "/dpinst with Wine's driver library ends without a message"

# "/dpinst" with a driver library that looks at the file, beside a copy of the program.
mkdir ../app
cp "$BIN/KRInterface.exe" "$PROBES/setup_probe.exe" "$PROBES/newdev/newdev.dll" ../app/
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};newdev=n"
result=$("$WINE" "$SCRATCH/app/setup_probe.exe" driver 'C:\no\such\driver.inf' | tr -d '\r')
[ "$result" = -4 ] || fail "missing driver file: $result"
tr -d '\r' < newdev-calls.txt | grep -qxF 'parent=0000000000000000 flags=0 reboot=1 file=C:\no\such\driver.inf' ||
    fail "DiInstallDriverA was called with: $(od -c newdev-calls.txt)"
"$WINE" "$SCRATCH/app/KRInterface.exe" /dpinst 'C:\no\such\driver.inf' &
pid=$!
answer_box "Não foi possível instalar drivers automaticamente, será necessário realizar instalação manual" 60 ||
    fail "no Portuguese box: $(box_text)"
wait_exit $pid 30 || fail "/dpinst did not end after its message"
[ "$(wc -l < newdev-calls.txt)" = 2 ] || fail "calls: $(cat newdev-calls.txt)"
pass "/dpinst with a missing file: -4 and the Portuguese message, then the program ends"
