#!/bin/sh
# Profiles that users write, with the Windows programs: the native process tests
# (tests/integration/UserProfileScenarioTest.cpp) run against the win64 build,
# with KRInterface.exe under Wine reading its Profiles folder, the emulator as
# the simulator and the autopilot panel native.
BIN=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
NATIVE=${KR_NATIVE_BIN:-$BIN/../../linux/bin}
[ -x "$NATIVE/krtests_integration" ] || fail "no native test program in $NATIVE"
KR_WIN_BIN=$BIN KR_WINE=$WINE "$NATIVE/krtests_integration" --gtest_filter='UserProfileScenario.*' ||
    fail "a hand-written profile did not fly with the Windows programs"
pass "a hand-written profile flies, and takes a good edit and refuses a bad one, with the Windows programs"
