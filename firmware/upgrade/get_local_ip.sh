#!/bin/sh
# Stand-in for /upgrade/get_local_ip.sh: writes /upgrade/get_local_ip.txt,
# the first IPv4 address of an interface other than loopback (127.0.0.1
# when there is none); /tmp/firmware-answer/local_ip, when present, instead.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/get_local_ip.sh "$@"
out=$(standin_path /upgrade/get_local_ip.txt)
tmp=$(standin_temp_for "$out")
if [ -f "$standin_tmp/firmware-answer/local_ip" ]; then
  cat "$standin_tmp/firmware-answer/local_ip" >"$tmp"
else
  net=$(standin_local_ipv4)
  ip=${net%/*}
  printf '%s\n' "${ip:-127.0.0.1}" >"$tmp"
fi
standin_commit "$tmp" "$out"
