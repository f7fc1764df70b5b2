#!/bin/sh
# Runs a Windows program under Wine, headless, in a prefix of our own (made
# on first use). With OMBRILO_WINE_ISOLATE=1 and root rights it runs in an
# empty network namespace, so that a test can send no packet. Exits 77
# (skipped) without wine64; OMBRILO_WINE64 says where it is, if not in
# /usr/lib/wine.
: "${OMBRILO_WINEPREFIX:=${TMPDIR:-/tmp}/ombrilo-wineprefix-$(id -u)}"
wine64="${OMBRILO_WINE64:-/usr/lib/wine/wine64}"
[ -x "$wine64" ] || { echo "SKIPPED: needs wine64 (package wine64), not found at $wine64" >&2; exit 77; }
export WINEPREFIX="$OMBRILO_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
if [ "${OMBRILO_WINE_ISOLATE:-}" = 1 ] && [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1; then
  exec unshare -n "$wine64" "$@"
fi
exec "$wine64" "$@"
