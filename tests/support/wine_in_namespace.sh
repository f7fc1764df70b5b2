#!/bin/sh
# Runs the Wine tests against Wine's own ping.exe: a wineserver of this
# prefix that was started elsewhere would send the echo requests from
# outside the namespace, so stop it, set the prefix up here, then test.
set -u
[ -x /usr/lib/wine/wine64 ] || { echo "SKIPPED: needs wine64" >&2; exit 77; }
export WINEPREFIX="$OMBRILO_WINEPREFIX"
/usr/lib/wine/wineserver -k 2>/dev/null
"$(dirname "$0")/wine.sh" wineboot -i
"$@"
status=$?
/usr/lib/wine/wineserver -k 2>/dev/null
exit $status
