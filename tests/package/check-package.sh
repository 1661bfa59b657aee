#!/bin/sh
# Checks a Windows Installer package of the build without installing it (the
# 32-bit one cannot run on these machines): its summary, its tables as msidump
# writes them, and the files of its cabinet against the build's own.
#
#   sh tests/package/check-package.sh PACKAGE x86|x64 BIN_DIR VERSION SOURCE_DIR
#
# Needs msitools (msiinfo, msidump, msiextract).
set -u
[ $# -eq 5 ] || { echo "usage: $0 PACKAGE x86|x64 BIN_DIR VERSION SOURCE_DIR" >&2; exit 2; }
PACKAGE=$1 ARCH=$2 BIN=$3 VERSION=$4 SOURCE=$5
FAILS=0
check() {  # check DESCRIPTION COMMAND...
    what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; FAILS=$((FAILS + 1)); fi
}
[ -f "$PACKAGE" ] || { echo "FAILED: no package $PACKAGE (build the preset with wixl and msitools installed)"; exit 1; }
case $ARCH in
x64) template="x64;1033" bits=64-bit machine=8664 ;;
x86) template="Intel;1033" bits=32-bit machine=014c ;;
*) echo "$0: ARCH must be x86 or x64" >&2; exit 2 ;;
esac
WORK=$(mktemp -d /tmp/kr-package-check-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/tables" "$WORK/files"
PACKAGE=$(cd "$(dirname "$PACKAGE")" && pwd)/$(basename "$PACKAGE")
# msidump writes the binary columns' streams below the current folder.
(cd "$WORK" && msidump -t -d "$WORK/tables" "$PACKAGE" >/dev/null 2>&1) || { echo "FAILED: msidump cannot read $PACKAGE"; exit 1; }
msiextract -C "$WORK/files" "$PACKAGE" >/dev/null 2>&1 || { echo "FAILED: msiextract cannot read $PACKAGE"; exit 1; }

# Rows of a table without its three header lines, tab separated.
rows() { tail -n +4 "$WORK/tables/$1.idt" | tr -d '\r'; }
hasRow() { rows "$1" | grep -qxF "$2"; }
summary() { msiinfo suminfo "$PACKAGE" 2>/dev/null | sed -n "s/^$1: //p"; }
property() { rows Property | awk -F '\t' -v p="$1" '$1 == p {print $2}'; }
sequence() { rows InstallExecuteSequence | awk -F '\t' -v a="$1" '$1 == a {print $3}'; }
# The machine field of a Windows program's PE header, as four hex digits.
machine() {
    pe=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')
    od -An -tx2 -j $((pe + 4)) -N 2 "$1" | tr -d ' '
}
# Every file of the cabinet: its place under the user's programs folder.
cabinetFiles() { (cd "$WORK/files" && find . -type f | sed 's|^\./||' | sort | tr '\n' '|'); }
size() { wc -c < "$1" | tr -d ' '; }
# Word count bit 8: no elevated rights needed.
noElevation() { [ $(( $(summary Source | cut -d' ' -f1) & 8 )) = 8 ]; }
userProgramsFolder() {
    hasRow Directory "INSTALLFOLDER	UserProgramsFolder	Kestrova Interface" &&
        hasRow Directory "UserProgramsFolder	LocalAppDataFolder	Programs" &&
        hasRow Directory "LocalAppDataFolder	TARGETDIR	." &&
        hasRow Directory "ModulesFolder	INSTALLFOLDER	Modules" &&
        hasRow Directory "LogsFolder	INSTALLFOLDER	logs"
}
removedFirst() {
    [ "$(sequence InstallValidate)" -lt "$(sequence RemoveExistingProducts)" ] &&
        [ "$(sequence RemoveExistingProducts)" -lt "$(sequence InstallInitialize)" ]
}

check "built for $ARCH" test "$(summary Template)" = "$template"
check "installs without administrator rights" noElevation
check "the product name says the build" test "$(property ProductName)" = "Kestrova Interface ($bits)"
check "the version is the program's" test "$(property ProductVersion)" = "$VERSION"
check "per user: no ALLUSERS" test -z "$(property ALLUSERS)"
check "one upgrade code for both builds" test "$(property UpgradeCode)" = "{B7368D52-4C29-4DB4-A77B-1F587CB826BD}"

# The file table: the two programs and the module template, nothing else.
check "the file table holds the programs and the module template" test \
    "$(rows File | cut -f1,2,3,4 | sort | tr '\t\n' ',|')" = \
    "KRInterface.exe,KRInterfaceProgram,KRInterface.exe,$(size "$BIN/KRInterface.exe")|KRPanel.exe,KRPanelProgram,KRPanel.exe,$(size "$BIN/KRPanel.exe")|dll.xml,ModuleTemplates,dll.xml,$(size "$SOURCE/installer/Modules/dll.xml")|"
check "the installation folder is the user's programs folder" userProgramsFolder
check "the programs lie in it, the template in Modules" test \
    "$(rows Component | cut -f1,3 | sort | tr '\t\n' ',|')" = \
    "KRInterfaceProgram,INSTALLFOLDER|KRPanelProgram,INSTALLFOLDER|LogsFolder,LogsFolder|ModuleTemplates,ModulesFolder|StartMenuEntry,ProgramMenuFolder|StartWithWindows,StartupFolder|"
check "the logs folder is made" hasRow CreateFolder "LogsFolder	LogsFolder"
check "the cabinet holds just those files" test "$(cabinetFiles)" = \
    "Programs/Kestrova Interface/KRInterface.exe|Programs/Kestrova Interface/KRPanel.exe|Programs/Kestrova Interface/Modules/dll.xml|"
check "KRInterface.exe is the build's" cmp -s "$WORK/files/Programs/Kestrova Interface/KRInterface.exe" "$BIN/KRInterface.exe"
check "KRPanel.exe is the build's" cmp -s "$WORK/files/Programs/Kestrova Interface/KRPanel.exe" "$BIN/KRPanel.exe"
check "dll.xml is the template" cmp -s "$WORK/files/Programs/Kestrova Interface/Modules/dll.xml" "$SOURCE/installer/Modules/dll.xml"
check "KRInterface.exe is a $bits program" test "$(machine "$WORK/files/Programs/Kestrova Interface/KRInterface.exe")" = "$machine"
check "KRPanel.exe is a $bits program" test "$(machine "$WORK/files/Programs/Kestrova Interface/KRPanel.exe")" = "$machine"

# The Start menu entry and the start with Windows: KRInterface in its own folder.
check "the Start menu and start-up entries start KRInterface in its folder" test \
    "$(rows Shortcut | cut -f1,2,3,4,5,12 | sort | tr '\t\n' ',|')" = \
    "StartMenuKRInterface,ProgramMenuFolder,Kestrova Interface,StartMenuEntry,[INSTALLFOLDER]KRInterface.exe,INSTALLFOLDER|StartupKRInterface,StartupFolder,Kestrova Interface,StartWithWindows,[INSTALLFOLDER]KRInterface.exe,INSTALLFOLDER|"
check "a feature choice cannot leave out the programs" test "$(rows Feature | awk -F '\t' '$1 == "Programs" {print $6 "," $8}')" = "1,16"
check "the start with Windows is a feature of its own, on unless left out" test \
    "$(rows Feature | awk -F '\t' '$1 == "StartWithWindows" {print $6 "," $8}')" = "1,0"
check "the start with Windows holds just its entry" test "$(rows FeatureComponents | grep -c '^StartWithWindows	')" = 1

# Upgrades: any older or equal version goes first, feature choices carried
# over; a newer one refuses the install.
check "older and equal versions are found and replaced" hasRow Upgrade \
    "{B7368D52-4C29-4DB4-A77B-1F587CB826BD}	0.0.0	$VERSION		769		OLDERVERSIONFOUND"
check "a newer version is found" hasRow Upgrade "{B7368D52-4C29-4DB4-A77B-1F587CB826BD}	$VERSION			2		NEWERVERSIONFOUND"
check "and stops the install" test "$(rows LaunchCondition | cut -f1)" = "NOT NEWERVERSIONFOUND"
check "the older version is removed before the new one is installed" removedFirst

echo "$FAILS failed"
[ "$FAILS" -eq 0 ]
