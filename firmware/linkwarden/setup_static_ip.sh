#!/bin/sh
# Stand-in for /upgrade/setup_static_ip.sh <interface>. With the control
# address=<a/len> it sets that address (198.18.0.0/15 only) with ip. Without
# it the address comes from /etc/SETUP as the player stored it: IP, NETMASK,
# GATEWAY and DNS, or wIP, wNETMASK, wGATEWAY and wDNS for the wireless
# interface (the second word of $DEVICE_ROOT/tmp/firmware-answer/network,
# default ra0). It logs "settings <a/len> <gateway> <dns>"; with mode=real
# it applies them with ip and writes $DEVICE_ROOT/etc/resolv.conf, each
# value only inside 198.18.0.0/15.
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
  finish
fi

setup=${DEVICE_ROOT:-}/etc/SETUP
# The value of a key: the text after the last "=" of its last line.
setting() {
  [ -r "$setup" ] || return 0
  KEY=$1 LC_ALL=C awk 'BEGIN { key = ENVIRON["KEY"] }
    { sub(/\r$/, ""); i = index($0, "=")
      if (i > 0 && substr($0, 1, i - 1) == key) { v = $0; while ((j = index(v, "=")) > 0) v = substr(v, j + 1); value = v } }
    END { printf "%s", value }' "$setup"
}
# A dotted mask as its prefix length; empty for a mask with holes.
prefix_of() {
  LC_ALL=C awk -v m="$1" 'BEGIN {
    n = split(m, o, "."); if (n != 4) exit
    len = 0; ended = 0
    for (i = 1; i <= 4; i++) {
      if (o[i] !~ /^[0-9]+$/ || o[i] > 255) exit
      for (b = 128; b >= 1; b /= 2) {
        if (o[i] >= b) { if (ended) exit; len++; o[i] -= b } else ended = 1
      }
    }
    print len }'
}
wireless=ra0
if [ -f "${DEVICE_ROOT:-}/tmp/firmware-answer/network" ]; then
  read -r _wired wl <"${DEVICE_ROOT:-}/tmp/firmware-answer/network" || :
  [ -z "${wl:-}" ] || wireless=$wl
fi
p=
[ "$1" != "$wireless" ] || p=w
ip_addr=$(setting ${p}IP)
len=$(prefix_of "$(setting ${p}NETMASK)")
gw=$(setting ${p}GATEWAY)
dns=$(setting ${p}DNS)
log "settings $ip_addr/${len:-?} ${gw:--} ${dns:--}"
if [ "$(ctl mode)" = real ]; then
  if test_net_address "$ip_addr" && [ -n "$len" ]; then
    ip addr add "$ip_addr/$len" dev "$1" || log "ip failed"
  else
    log "refused address $ip_addr/${len:-?}"
  fi
  if test_net_address "$gw"; then
    ip route replace default via "$gw" dev "$1" || log "route failed"
  else
    log "refused gateway ${gw:--}"
  fi
  if test_net_address "$dns"; then
    mkdir -p "${DEVICE_ROOT:-}/etc"
    printf 'nameserver %s\n' "$dns" >"${DEVICE_ROOT:-}/etc/resolv.conf.tmp.$$" &&
      mv -f "${DEVICE_ROOT:-}/etc/resolv.conf.tmp.$$" "${DEVICE_ROOT:-}/etc/resolv.conf"
  else
    log "refused dns ${dns:--}"
  fi
fi
finish
