#!/bin/sh
# route_trace_namespaces.sh OMBRILO OMBRILO_REPORT SCENARIO
# The monitor with the real ping and route tracer on a real path of network
# namespaces joined by veth pairs: client -> home router -> ISP -> target,
# with documentation addresses only (IPv4, and 2001:db8::/32 for IPv6), and
# nothing changed outside them (the namespaces have no names and go with
# their holder processes). Each scenario checks the route file and the
# page's sentences in both languages:
#   isp         an outage at the ISP, the home router never sending
#               time-exceeded: the break is placed past hop 2, never "your side"
#   home        an outage at the home router's LAN side: hop 1 answered in the
#               baseline and not now, "most likely on your side"
#   unreachable tracepath alone, the ISP answering "host unreachable" (!H)
#   ctrl-c      tracepath alone, Ctrl+C to the monitor's process group while
#               the outage trace runs: the trace is cut at the stop, no verdict
#   no-tracer   neither tracer installed, the monitor started during an outage
#   ipv6        the target typed as 2001:0DB8:3::7, an outage at the ISP: the
#               baseline reached it, compared as an address
# Exits 77 without root or the tools.
set -eu
ombrilo=$(realpath "$1")
report_tool=$(realpath "$2")
scenario=$3
skip() { echo "SKIPPED: $*" >&2; exit 77; }
missing=""
[ "$(id -u)" = 0 ] || missing="root to make network namespaces"
for tool in unshare nsenter setsid ip nft ping traceroute tracepath; do
  command -v "$tool" >/dev/null 2>&1 || missing="${missing:+$missing, }'$tool'"
done
[ -z "$missing" ] ||
  skip "needs $missing (packages util-linux, iproute2, nftables, iputils-ping, traceroute, iputils-tracepath)"
unshare -n true 2>/dev/null || skip "cannot create a network namespace (unshare -n)"
[ "$scenario" != ipv6 ] || [ -d /proc/sys/net/ipv6 ] || skip "needs IPv6 in the kernel"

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
#   -> ISP (100.64.0.1 | 203.0.113.1) -> target (203.0.113.7); in IPv6
# 2001:db8:1::2 -> 2001:db8:1::1 | 2001:db8:2::2 -> 2001:db8:2::1 |
# 2001:db8:3::1 -> 2001:db8:3::7.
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
  [ "$scenario" = ipv6 ] || return 0
  for pid in $client $home $isp $target; do
    in_ns "$pid" sysctl -q -w net.ipv6.icmp.ratelimit=0
  done
  in_ns "$client" ip -6 addr add 2001:db8:1::2/64 dev c0 nodad
  in_ns "$home" ip -6 addr add 2001:db8:1::1/64 dev h0 nodad
  in_ns "$home" ip -6 addr add 2001:db8:2::2/64 dev h1 nodad
  in_ns "$isp" ip -6 addr add 2001:db8:2::1/64 dev i0 nodad
  in_ns "$isp" ip -6 addr add 2001:db8:3::1/64 dev i1 nodad
  in_ns "$target" ip -6 addr add 2001:db8:3::7/64 dev t0 nodad
  in_ns "$client" ip -6 route add default via 2001:db8:1::1
  in_ns "$home" ip -6 route add default via 2001:db8:2::1
  in_ns "$home" sysctl -q -w net.ipv6.conf.all.forwarding=1
  in_ns "$isp" ip -6 route add 2001:db8:1::/64 via 2001:db8:2::2
  in_ns "$isp" sysctl -q -w net.ipv6.conf.all.forwarding=1
  in_ns "$target" ip -6 route add default via 2001:db8:3::1
}

# rules NS RULE: an nftables chain in namespace NS.
rules() {
  in_ns "$1" nft -f - <<RULES
table inet ombrilo_test_$3 {
  chain c {
    $2
  }
}
RULES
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

# run SEARCH_PATH TARGET DROP_NS DROP_RULE SECONDS_OF_OUTAGE [MODE]: the
# monitor in its own session, as a terminal starts it; then the page. MODE:
# "drop-first" starts it during the outage, "ctrl-c" stops it as a
# terminal's Ctrl+C does (SIGINT to its whole process group).
run() {
  search=$1 target_host=$2 drop_ns=$3 rule=$4 outage=$5 mode=${6:-}
  work="$dir/$scenario"
  mkdir -p "$work"
  build_path
  [ -z "${before:-}" ] || eval "$before"
  eval "drop_pid=\$$drop_ns"
  [ "$mode" != drop-first ] || rules "$drop_pid" "$rule" drop
  (cd "$work" && exec nsenter -t "$client" -n setsid env PATH="$search" "$ombrilo" "$target_host" \
    >out.txt 2>&1) &
  monitor=$!
  if [ "$mode" = drop-first ]; then
    wait_for "$work/out.txt" "FAIL" 3
  else
    wait_for "$work/out.txt" "PASS" 2
    rules "$drop_pid" "$rule" drop
    wait_for "$work/out.txt" "FAIL" 2
    sleep "$outage"
  fi
  if [ "$mode" = ctrl-c ]; then kill -INT "-$monitor"; else kill -INT "$monitor"; fi
  wait_for "$work/out.txt" "Done. 5s exiting" 1
  wait "$monitor" || true
  for pid in $client $home $isp $target; do kill "$pid" 2>/dev/null || true; done
  "$report_tool" --out "$work/page.html" --json "$work/page.json" "$work/log" >/dev/null
  echo "== $scenario: route file"
  cat "$work"/log/route_*.txt
}

status=0
expect() {
  if grep -q -- "$2" "$1"; then echo "ok: $3"; else echo "FAILED: $3 (no '$2' in $1)"; status=1; fi
}
never() {
  if grep -q -- "$2" "$1"; then echo "FAILED: $3 ('$2' in $1)"; status=1; else echo "ok: $3"; fi
}

tools="$dir/tools"
mkdir -p "$tools/all" "$tools/tracepath" "$tools/none"
for kind in all tracepath none; do ln -s "$(command -v ping)" "$tools/$kind/ping"; done
ln -s "$(command -v traceroute)" "$tools/all/traceroute"
ln -s "$(command -v tracepath)" "$tools/tracepath/tracepath"

isp_drop='type filter hook forward priority 0; ip daddr 203.0.113.7 drop;'
page="$dir/$scenario/page.html"
json="$dir/$scenario/page.json"
route_file() { echo "$dir/$scenario"/log/route_*.txt; }
case $scenario in
  isp)
    # Many home routers never send time-exceeded: hop 1 is silent in every trace.
    before='rules "$home" "type filter hook output priority 0; icmp type time-exceeded drop;" quiet'
    run "$tools/all" 203.0.113.7 isp "$isp_drop" 3
    expect "$json" '"reachedTarget": true' "the baseline reached the target"
    expect "$json" '"lastAnsweringHop": 2' "the outage trace reached hop 2"
    expect "$page" 'the last hop that answered was hop 2, 100.64.0.1' "the page: hop 2 answered"
    expect "$page" 'hop 3, 203.0.113.7, answered at' "the page: hop 3 answered in the baseline"
    expect "$page" '最后应答的是第 2 跳 100.64.0.1' "the page, in Chinese"
    never "$page" 'your side' "hop 1 silent in the baseline is no evidence"
    ;;
  home)
    run "$tools/all" 203.0.113.7 home 'type filter hook prerouting priority 0; iifname "h0" drop;' 3
    expect "$page" 'hop 1, 198.51.100.1 (normally your router), answered at' "the page: hop 1 parted"
    expect "$page" 'the fault was most likely on your side' "the page: your side"
    expect "$page" '故障很可能在你这一侧' "the page, in Chinese"
    ;;
  unreachable)
    run "$tools/tracepath" 203.0.113.7 isp \
      'type filter hook forward priority 0; ip daddr 203.0.113.7 reject with icmp type host-unreachable;' 3
    expect "$(route_file)" '100.64.0.1 .*!H' "tracepath printed the !H hop"
    expect "$page" 'answered that the target is unreachable' "the page: an unreachable answer"
    expect "$page" '应答目标不可达' "the page, in Chinese"
    never "$page" 'your side' "a router that answered is no fault at home"
    ;;
  ctrl-c)
    run "$tools/tracepath" 203.0.113.7 isp "$isp_drop" 3 ctrl-c
    expect "$(route_file)" 'outage target=.*' "an outage trace was taken"
    expect "$(route_file)" ': cut at stop' "the trace was cut at the stop, not killed by the Ctrl+C"
    expect "$page" 'the trace was cut when monitoring stopped' "the page: no verdict"
    expect "$page" '监控停止时跟踪被中断' "the page, in Chinese"
    never "$page" 'your side' "no verdict from a cut trace"
    ;;
  no-tracer)
    run "$tools/none" 203.0.113.7 isp "$isp_drop" 3 drop-first
    expect "$(route_file)" 'could not start: neither traceroute' "the route file says why"
    expect "$page" 'no route tracer was installed: install traceroute' "the page: install traceroute"
    expect "$page" '没有安装路由跟踪程序' "the page, in Chinese"
    never "$page" 'your side' "no verdict without a trace"
    ;;
  ipv6)
    run "$tools/all" 2001:0DB8:3::7 isp \
      'type filter hook forward priority 0; ip6 daddr 2001:db8:3::7 drop;' 3
    expect "$(route_file)" 'address="2001:0DB8:3::7"' "the target traced as typed"
    expect "$json" '"shows": "the trace reached the target' "the baseline reached the target"
    expect "$page" 'the last hop that answered was hop 2, 2001:db8:2::1' "the page: hop 2 answered"
    expect "$page" 'the route reached the target in 3 hops' "the page: the baseline reached it"
    expect "$page" '时路由经 3 跳到达目标' "the page, in Chinese"
    ;;
  *)
    echo "no scenario '$scenario'" >&2
    exit 2
    ;;
esac
exit $status
