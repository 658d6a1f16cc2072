#!/bin/sh
# Stand-in for /upgrade/get_bt_pid.sh PORT PREFIX: writes
# /upgrade/get_bt_pid.txt, the pid of the download client started with
# --listen-port=PORT into the tree's /BT/download/PREFIX (found in /proc);
# no such client within 5 s: no file.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/get_bt_pid.sh "$@"
[ $# -eq 2 ] || { echo "usage: get_bt_pid.sh PORT PREFIX" >&2; exit 2; }
out=$(standin_path /upgrade/get_bt_pid.txt)
rm -f "$out"
folder=$(standin_path "/BT/download/$2")
# A client just started may still be becoming aria2c: look for up to 5 s.
tries=50
while [ "$tries" -gt 0 ]; do
  for d in /proc/[0-9]*; do
    grep -qzxF -- "--listen-port=$1" "$d/cmdline" 2>/dev/null || continue
    grep -qzxF -- "$folder" "$d/cmdline" 2>/dev/null || continue
    tmp=$(standin_temp_for "$out")
    printf '%s\n' "${d#/proc/}" >"$tmp"
    standin_commit "$tmp" "$out"
    exit 0
  done
  tries=$((tries - 1))
  sleep 0.1
done
