#!/bin/sh
# Runs a command inside a fresh network namespace holding only loopback, where
# echo requests to 127.0.0.2 are dropped: the real ping can answer for
# 127.0.0.1 and time out for 127.0.0.2, and nothing can leave the machine.
# The namespace has no name (unshare -n): it leaves no mount behind, and goes
# when the command ends. Exits 77 (skipped) where it cannot be made.
skip() { echo "SKIPPED: $*" >&2; exit 77; }
if [ -z "${OMBRILO_IN_LOOPBACK_NAMESPACE:-}" ]; then
  missing=""
  [ "$(id -u)" = 0 ] || missing="root to create a network namespace"
  for tool in unshare ip nft ping; do
    command -v "$tool" >/dev/null 2>&1 || missing="${missing:+$missing, }'$tool'"
  done
  [ -z "$missing" ] ||
    skip "needs $missing (packages util-linux, iproute2, nftables, iputils-ping)"
  unshare -n true 2>/dev/null || skip "cannot create a network namespace (unshare -n)"
  OMBRILO_IN_LOOPBACK_NAMESPACE=1 exec unshare -n "$0" "$@"
fi

ip link set lo up || skip "cannot bring up loopback in a new network namespace"
nft -f - <<'RULES' || skip "cannot load the nftables rule"
table inet ombrilo_test {
  chain input {
    type filter hook input priority 0; policy accept;
    ip daddr 127.0.0.2 icmp type echo-request drop
  }
}
RULES
OMBRILO_LOOPBACK_NAMESPACE=1 exec "$@"
