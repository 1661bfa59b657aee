#!/bin/sh
# X-Plane with the Windows programs: the native X-Plane scenario tests
# (tests/integration/ScenarioTest.cpp) run against the win64 build, with the
# emulator playing X-Plane's UDP interface (on 127.0.0.2, and by its beacon on
# loopback) and KRInterface.exe under Wine, and the autopilot panel and NAV
# radio native.
BIN=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
NATIVE=${KR_NATIVE_BIN:-$BIN/../../linux/bin}
[ -x "$NATIVE/krtests_integration" ] || fail "no native test program in $NATIVE"
KR_WIN_BIN=$BIN KR_WINE=$WINE "$NATIVE/krtests_integration" --gtest_filter='XPlaneScenario.*' ||
    fail "the autopilot panel did not fly the emulated X-Plane with the Windows programs"
pass "the autopilot panel and the NAV radio fly X-Plane, found by address and by beacon, with the Windows programs"
