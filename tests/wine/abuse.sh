#!/bin/sh
# KRInterface.exe comes through the abuse run's small counts (tools/abuse): the
# win64 build and the emulator under Wine, the abuse and the real panel native.
BIN=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
NATIVE=${KR_NATIVE_BIN:-$BIN/../../linux/bin}
[ -x "$NATIVE/krabuse" ] || fail "no krabuse in $NATIVE"
"$NATIVE/krabuse" --wine --quick --limit 500 --win-bin "$BIN" --wine-loader "$WINE" ||
    fail "KRInterface.exe did not come through the abuse"
pass "KRInterface.exe comes through the abuse"
