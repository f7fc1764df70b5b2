#!/bin/sh
# Runs the Wine tests against Wine's own ping.exe: a wineserver of this
# prefix that was started elsewhere would send the echo requests from
# outside the namespace, so stop it, set the prefix up here, then test.
set -u
wine64="${OMBRILO_WINE64:-/usr/lib/wine/wine64}"
[ -x "$wine64" ] || { echo "SKIPPED: needs wine64 (package wine64), not found at $wine64" >&2; exit 77; }
wineserver="$(dirname "$wine64")/wineserver"
export WINEPREFIX="$OMBRILO_WINEPREFIX"
"$wineserver" -k 2>/dev/null
"$(dirname "$0")/wine.sh" wineboot -i
"$@"
status=$?
"$wineserver" -k 2>/dev/null
exit $status
