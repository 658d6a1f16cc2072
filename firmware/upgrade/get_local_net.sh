#!/bin/sh
# Stand-in for /upgrade/get_local_net.sh: writes /upgrade/get_local_net.txt,
# the box's network description on one line,
# "IP=<address>;MASK=<prefix length>;NAME=<host name>" of the first interface
# other than loopback; /tmp/firmware-answer/local_net, when present, instead.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/get_local_net.sh "$@"
out=$(standin_path /upgrade/get_local_net.txt)
tmp=$(standin_temp_for "$out")
if [ -f "$standin_tmp/firmware-answer/local_net" ]; then
  cat "$standin_tmp/firmware-answer/local_net" >"$tmp"
else
  net=$(standin_local_ipv4)
  ip=${net%/*}
  mask=${net#*/}
  printf 'IP=%s;MASK=%s;NAME=%s\n' "${ip:-127.0.0.1}" "${mask:-8}" "$(hostname 2>/dev/null || echo box)" >"$tmp"
fi
standin_commit "$tmp" "$out"
