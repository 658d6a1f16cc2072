#!/bin/sh
# Stand-in for /upgrade/setup_static_ip.sh <interface>: sets the address its
# control names (address=, 198.18.0.0/15 only) with ip, then ends.
name=setup_static_ip.sh
. "${DEVICE_ROOT:-}/standin/standin.sh"
log_start "$@"
addr=$(ctl address)
if [ -n "$addr" ]; then
  if test_net_address "$addr"; then
    ip addr add "$addr" dev "$1" || log "ip failed"
  else
    log "refused $addr"
  fi
fi
finish
