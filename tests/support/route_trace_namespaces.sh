#!/bin/sh
# route_trace_namespaces.sh OMBRILO OMBRILO_REPORT
# The monitor with the real ping and route tracer on a real path of network
# namespaces joined by veth pairs: client -> home router -> ISP -> target,
# with documentation addresses only, and nothing changed outside them (the
# namespaces have no names and go with their holder processes). An nftables
# drop at the ISP starts an outage: the outage trace reaches hop 2 and no
# further, and the page says the break lay beyond it; once more with only
# tracepath; and with the drop on the home router's LAN side, where not even
# the first hop answers. Exits 77 without root or the tools.
set -eu
ombrilo=$(realpath "$1")
report_tool=$(realpath "$2")
skip() { echo "SKIPPED: $*" >&2; exit 77; }
missing=""
[ "$(id -u)" = 0 ] || missing="root to make network namespaces"
for tool in unshare nsenter ip nft ping traceroute tracepath; do
  command -v "$tool" >/dev/null 2>&1 || missing="${missing:+$missing, }'$tool'"
done
[ -z "$missing" ] ||
  skip "needs $missing (packages util-linux, iproute2, nftables, iputils-ping, traceroute, iputils-tracepath)"
unshare -n true 2>/dev/null || skip "cannot create a network namespace (unshare -n)"

dir=$(mktemp -d)
holders=""
cleanup() {
  for pid in $holders; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT INT TERM

# A namespace held by a process of its own, its pid in the variable named $1.
namespace() {
  unshare -n sleep 600 </dev/null >/dev/null 2>&1 &
  eval "$1=\$!"
  holders="$holders $!"
}
in_ns() { pid=$1; shift; nsenter -t "$pid" -n "$@"; }

# Client (198.51.100.2) -> home router (198.51.100.1 | 100.64.0.2)
#   -> ISP (100.64.0.1 | 203.0.113.1) -> target (203.0.113.7).
build_path() {
  namespace client
  namespace home
  namespace isp
  namespace target
  sleep 0.2
  in_ns "$client" ip link add c0 type veth peer name h0 netns "$home"
  in_ns "$home" ip link add h1 type veth peer name i0 netns "$isp"
  in_ns "$isp" ip link add i1 type veth peer name t0 netns "$target"
  for pid in $client $home $isp $target; do
    in_ns "$pid" ip link set lo up
    in_ns "$pid" sysctl -q -w net.ipv4.icmp_ratelimit=0
  done
  in_ns "$client" ip addr add 198.51.100.2/24 dev c0
  in_ns "$client" ip link set c0 up
  in_ns "$client" ip route add default via 198.51.100.1
  in_ns "$home" ip addr add 198.51.100.1/24 dev h0
  in_ns "$home" ip addr add 100.64.0.2/30 dev h1
  in_ns "$home" ip link set h0 up
  in_ns "$home" ip link set h1 up
  in_ns "$home" ip route add default via 100.64.0.1
  in_ns "$home" sysctl -q -w net.ipv4.ip_forward=1
  in_ns "$isp" ip addr add 100.64.0.1/30 dev i0
  in_ns "$isp" ip addr add 203.0.113.1/24 dev i1
  in_ns "$isp" ip link set i0 up
  in_ns "$isp" ip link set i1 up
  in_ns "$isp" ip route add 198.51.100.0/24 via 100.64.0.2
  in_ns "$isp" sysctl -q -w net.ipv4.ip_forward=1
  in_ns "$target" ip addr add 203.0.113.7/24 dev t0
  in_ns "$target" ip link set t0 up
  in_ns "$target" ip route add default via 203.0.113.1
}

# Waits until FILE holds PATTERN COUNT times; false after 40 s.
wait_for() {
  for _ in $(seq 400); do
    [ "$(grep -c "$2" "$1" 2>/dev/null || true)" -ge "$3" ] && return 0
    sleep 0.1
  done
  echo "timed out waiting for '$2' in $1:" >&2
  cat "$1" >&2
  return 1
}

# run NAME SEARCH_PATH DROP_NS DROP_RULE SECONDS_OF_OUTAGE: the page's words.
run() {
  name=$1 search=$2 drop_ns=$3 rule=$4 outage=$5
  work="$dir/$name"
  mkdir -p "$work"
  build_path
  eval "drop_pid=\$$drop_ns"
  (cd "$work" && in_ns "$client" env PATH="$search" "$ombrilo" 203.0.113.7 >out.txt 2>&1) &
  monitor=$!
  wait_for "$work/out.txt" "PASS" 2
  in_ns "$drop_pid" nft -f - <<RULES
table inet ombrilo_test {
  chain c {
    $rule
  }
}
RULES
  wait_for "$work/out.txt" "FAIL" 2
  sleep "$outage"
  pkill -INT -f "$ombrilo 203.0.113.7" || true
  wait_for "$work/out.txt" "Done. 5s exiting" 1
  wait "$monitor" || true
  for pid in $client $home $isp $target; do kill "$pid" 2>/dev/null || true; done
  "$report_tool" --out "$work/page.html" --json "$work/page.json" "$work/log" >/dev/null
  echo "== $name: route file"
  cat "$work"/log/route_*.txt
}

status=0
expect() {
  if grep -q "$2" "$1"; then echo "ok: $3"; else echo "FAILED: $3 (no '$2' in $1)"; status=1; fi
}

tools="$dir/tools"
mkdir -p "$tools/all" "$tools/tracepath"
ln -s "$(command -v ping)" "$tools/all/ping"
ln -s "$(command -v traceroute)" "$tools/all/traceroute"
ln -s "$(command -v ping)" "$tools/tracepath/ping"
ln -s "$(command -v tracepath)" "$tools/tracepath/tracepath"

isp_drop='type filter hook forward priority 0; ip daddr 203.0.113.7 drop;'
run traceroute "$tools/all" isp "$isp_drop" 3
expect "$dir/traceroute/page.json" '"reachedTarget": true' "the baseline reached the target"
expect "$dir/traceroute/page.json" '"lastAnsweringHop": 2' "the outage trace reached hop 2"
expect "$dir/traceroute/page.html" 'the path reached hop 2 (100.64.0.1) and no further' "the page: beyond hop 2"

# tracepath goes hop by hop and waits at each silent one (about 45 s here),
# and writes its output when it ends: it is given the time.
run tracepath "$tools/tracepath" isp "$isp_drop" 50
expect "$dir/tracepath/page.json" '"command": "tracepath -n -m 15 203.0.113.7"' "tracepath was used"
expect "$dir/tracepath/page.html" 'the path reached hop 2 (100.64.0.1) and no further' "tracepath: beyond hop 2"

home_drop='type filter hook prerouting priority 0; iifname "h0" drop;'
run home "$tools/all" home "$home_drop" 3
expect "$dir/home/page.html" 'not even the first hop (normally your router) answered' "the page: your side"
exit $status
