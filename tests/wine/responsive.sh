#!/bin/sh
# No peer on the device port holds KRInterface.exe under Wine: the native process
# test (tests/integration/ResponsivenessTest.cpp) run against the win64 build,
# with the emulator as fsx.exe under Wine and native devices on loopback.
BIN=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
NATIVE=${KR_NATIVE_BIN:-$BIN/../../linux/bin}
[ -x "$NATIVE/krtests_integration" ] || fail "no native test program in $NATIVE"
KR_WIN_BIN=$BIN KR_WINE=$WINE "$NATIVE/krtests_integration" --gtest_filter='Responsiveness.*' ||
    fail "a peer held KRInterface.exe"
pass "no peer holds KRInterface.exe"
