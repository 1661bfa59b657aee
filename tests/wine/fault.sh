#!/bin/sh
# KRInterface.exe lives through the simulator killed while flying: the native
# process test (tests/integration/FaultTest.cpp) run against the win64 build,
# with the emulator as fsx.exe under Wine and the panel native.
BIN=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
NATIVE=${KR_NATIVE_BIN:-$BIN/../../linux/bin}
[ -x "$NATIVE/krtests_integration" ] || fail "no native test program in $NATIVE"
KR_WIN_BIN=$BIN KR_WINE=$WINE "$NATIVE/krtests_integration" --gtest_filter='Fault.*' ||
    fail "KRInterface.exe did not live through the fault"
pass "KRInterface.exe lives through the simulator killed while flying"
