#!/bin/sh
# The 64-bit simulators with the Windows programs: the native scenario tests
# (tests/integration/ScenarioTest.cpp) run against the win64 build, with the
# emulator as FlightSimulator.exe, FlightSimulator2024.exe and Prepar3D v5
# (p3d5/Prepar3D.exe, file version 5) and KRInterface.exe under Wine, linked
# through the 64-bit SimConnect.dll beside it, and the autopilot panel and NAV
# radio native.
BIN=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
NATIVE=${KR_NATIVE_BIN:-$BIN/../../linux/bin}
[ -x "$NATIVE/krtests_integration" ] || fail "no native test program in $NATIVE"
[ -x "$BIN/p3d5/Prepar3D.exe" ] || fail "no $BIN/p3d5/Prepar3D.exe: build the win64 preset"
KR_WIN_BIN=$BIN KR_WINE=$WINE "$NATIVE/krtests_integration" \
    --gtest_filter='Scenario.AutopilotPanelFliesTheDefaultAircraftIn*' ||
    fail "the autopilot panel did not fly a 64-bit simulator with the Windows programs"
pass "the autopilot panel and the NAV radio fly Flight Simulator 2020, 2024 and Prepar3D v5 with the Windows programs"
