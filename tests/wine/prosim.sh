#!/bin/sh
# A ProSim737 cockpit with the Windows programs: the native process test
# (tests/integration/ProsimCockpitTest.cpp) run against the win64 build, with the
# emulator as fsx.exe, KRInterface.exe and the ProSim737 stand-in krprosim.exe
# under Wine and the panels native.
BIN=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
NATIVE=${KR_NATIVE_BIN:-$BIN/../../linux/bin}
[ -x "$NATIVE/krtests_integration" ] || fail "no native test program in $NATIVE"
[ -f "$BIN/krprosim.exe" ] || fail "no krprosim.exe in $BIN"
KR_WIN_BIN=$BIN KR_WINE=$WINE "$NATIVE/krtests_integration" --gtest_filter='ProsimCockpit.*' ||
    fail "the ProSim737 cockpit did not work with the Windows programs"
pass "the ProSim737 cockpit works with the Windows programs"
