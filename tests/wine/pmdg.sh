#!/bin/sh
# The PMDG 737, 737 NGX, 777X and the 737 for Flight Simulator 2020 with the
# Windows programs: the native process tests (tests/integration/GaugeScenarioTest.cpp)
# run against the win64 build, with the emulator as fsx.exe or FlightSimulator.exe
# and KRInterface.exe under Wine and the panels and CDU terminals native.
BIN=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
NATIVE=${KR_NATIVE_BIN:-$BIN/../../linux/bin}
[ -x "$NATIVE/krtests_integration" ] || fail "no native test program in $NATIVE"
KR_WIN_BIN=$BIN KR_WINE=$WINE "$NATIVE/krtests_integration" --gtest_filter='GaugeScenario.Pmdg*' ||
    fail "the PMDG aircraft did not work with the Windows programs"
pass "the PMDG 737, 737 NGX, 777X and the 737 for Flight Simulator 2020 work with the Windows programs"
