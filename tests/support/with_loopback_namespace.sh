#!/bin/sh
# Runs a command inside a fresh network namespace holding only loopback, where
# echo requests to 127.0.0.2 are dropped: the real ping can answer for
# 127.0.0.1 and time out for 127.0.0.2, and nothing can leave the machine.
# Exits 77 (skipped) where the namespace cannot be made.
skip() { echo "SKIPPED: $*" >&2; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root to create a network namespace"
for tool in ip nft ping; do
  command -v "$tool" >/dev/null 2>&1 || skip "needs '$tool' (packages iproute2, nftables, iputils-ping)"
done

ns="ombrilo-test-$$"
ip netns add "$ns" || skip "cannot create a network namespace"
trap 'ip netns delete "$ns" 2>/dev/null' EXIT INT TERM
ip -n "$ns" link set lo up || skip "cannot bring up loopback"
ip netns exec "$ns" nft -f - <<'RULES' || skip "cannot load the nftables rule"
table inet ombrilo_test {
  chain input {
    type filter hook input priority 0; policy accept;
    ip daddr 127.0.0.2 icmp type echo-request drop
  }
}
RULES
OMBRILO_LOOPBACK_NAMESPACE=1 ip netns exec "$ns" "$@"
