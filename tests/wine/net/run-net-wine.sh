#!/bin/sh
# Runs the network layer's checks of the win64 build under wine: the device
# listener, text and binary device connections, the discovery responder (on a port
# of the system's choice) and 200 connect/disconnect cycles.
#
#   WINE=wine WINEPREFIX=... tests/wine/net/run-net-wine.sh [BIN]
#
# BIN is the win64 bin folder (default build/win64/bin). Exit code 0 when every
# check held. No display is needed.
set -eu
WINE=${WINE:-wine}
BIN=${1:-$(dirname "$0")/../../../build/win64/bin}
WINEDEBUG=${WINEDEBUG:--all} exec "$WINE" "$BIN/krnet_wine.exe"
