#!/bin/sh
# The systemd template unit: systemd-analyze verify finds nothing to say about
# it (with ExecStart pointed at the built monitor), and it gives a stop more
# time than a probe (3 s) and the report's pause (5 s) take; the sysusers.d
# entry beside it makes the user it runs as.
# Usage: systemd_unit.sh UNIT_FILE OMBRILO_BINARY
set -eu
unit=$1
binary=$2
# %I would unescape the instance name: "my-router.lan" would ping "my/router.lan".
if ! grep -q '^ExecStart=.* %i$' "$unit"; then
  echo "ExecStart must pass the instance name as it stands (%i), not unescaped (%I)"
  exit 1
fi
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "SKIPPED: needs systemd-analyze (package systemd)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s|^ExecStart=/usr/local/bin/ombrilo |ExecStart=$binary |" "$unit" >"$work/ombrilo@.service"
cp "$work/ombrilo@.service" "$work/ombrilo@192.168.1.1.service"
cp "$work/ombrilo@.service" "$work/ombrilo@my-router.lan.service"
status=0
for name in "ombrilo@.service" "ombrilo@192.168.1.1.service" "ombrilo@my-router.lan.service"; do
  if ! output=$(cd "$work" && systemd-analyze verify "./$name" 2>&1) || [ -n "$output" ]; then
    echo "systemd-analyze verify $name:"
    echo "$output"
    status=1
  fi
done
# The user it runs as is the one the sysusers.d entry beside it makes.
user=$(sed -n 's/^User=//p' "$unit")
if command -v systemd-sysusers >/dev/null 2>&1; then
  mkdir -p "$work/root/etc"
  : >"$work/root/etc/passwd"
  : >"$work/root/etc/group"
  # An absolute path: with --root, a relative one is taken to be inside it.
  sysusers="$(cd "$(dirname "$unit")" && pwd)/ombrilo.sysusers"
  systemd-sysusers --root="$work/root" "$sysusers" >/dev/null 2>&1 || true
  if ! grep -q "^$user:.*:/usr/sbin/nologin\$" "$work/root/etc/passwd"; then
    echo "ombrilo.sysusers does not make the user '$user' the unit runs as, without a login"
    status=1
  fi
fi
timeout=$(sed -n 's/^TimeoutStopSec=\([0-9]*\)$/\1/p' "$unit")
if [ -z "$timeout" ] || [ "$timeout" -le 8 ]; then
  echo "TimeoutStopSec is '${timeout}': a stop needs more than 3 s + 5 s"
  status=1
fi
[ "$status" -eq 0 ] && echo "the unit verifies; TimeoutStopSec=$timeout"
exit $status
