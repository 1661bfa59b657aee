#!/bin/sh
# Builds the Windows Installer package of one MinGW build with wixl (Debian
# package wixl):
#
#   installer/build-package.sh ARCH VERSION BIN_DIR OUTPUT
#
# ARCH is x86 or x64, VERSION four numbers, BIN_DIR the build's bin folder with
# KRInterface.exe and KRPanel.exe. The files are staged in a scratch folder as
# they will lie in the installation folder; wixl takes them from there.
set -eu
[ $# -eq 4 ] || { echo "usage: $0 x86|x64 VERSION BIN_DIR OUTPUT" >&2; exit 2; }
arch=$1 version=$2 bin=$3 output=$4
case $arch in x86|x64) ;; *) echo "$0: ARCH must be x86 or x64" >&2; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
for program in KRInterface.exe KRPanel.exe; do
    [ -f "$bin/$program" ] || { echo "$0: $bin/$program is missing" >&2; exit 1; }
done
case $output in /*) ;; *) output=$(pwd)/$output ;; esac
stage=$(mktemp -d "${TMPDIR:-/tmp}/kr-package-XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/Modules"
cp "$bin/KRInterface.exe" "$bin/KRPanel.exe" "$stage/"
cp "$here/Modules/"* "$stage/Modules/"
cp "$root/interface/core/res/status-devices.ico" "$stage/KRInterface.ico"
cd "$stage"
wixl --arch "$arch" -D Arch="$arch" -D Version="$version" -o "$output.part" "$here/Kestrova.wxs"
# wixl leaves out flags that the package needs; they are set here:
# - the upgrade row that finds the installed copy: "up to and including this
#   version" (512, so that the other build of the same version is replaced
#   too) and "carry the feature choices over" (1, so that a start with Windows
#   left out stays out); the row is written anew, its flags being part of its key;
# - a feature choice offers no "leave out" for the programs (16, Absent="disallow").
code=$(msiinfo export "$output.part" Property | tr -d '\r' | awk -F '\t' '$1 == "UpgradeCode" {print $2}')
[ -n "$code" ] || { echo "$0: the package has no upgrade code" >&2; exit 1; }
msibuild "$output.part" \
    -q "DELETE FROM Upgrade WHERE ActionProperty = 'OLDERVERSIONFOUND'" \
    -q "INSERT INTO Upgrade (UpgradeCode, VersionMin, VersionMax, Attributes, ActionProperty) VALUES ('$code', '0.0.0', '$version', 769, 'OLDERVERSIONFOUND')" \
    -q "UPDATE Feature SET Attributes = 16 WHERE Feature = 'Programs'"
mv "$output.part" "$output"
