#!/bin/sh
# Runs a Windows program under Wine, headless, in a prefix of our own (made
# on first use). With OMBRILO_WINE_ISOLATE=1 and root rights it runs in an
# empty network namespace, so that a test can send no packet.
: "${OMBRILO_WINEPREFIX:=${TMPDIR:-/tmp}/ombrilo-wineprefix-$(id -u)}"
export WINEPREFIX="$OMBRILO_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
if [ "${OMBRILO_WINE_ISOLATE:-}" = 1 ] && [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1; then
  exec unshare -n /usr/lib/wine/wine64 "$@"
fi
exec /usr/lib/wine/wine64 "$@"
