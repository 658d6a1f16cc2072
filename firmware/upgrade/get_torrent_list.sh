#!/bin/sh
# Stand-in for /upgrade/get_torrent_list.sh: writes
# /upgrade/get_torrent_list.txt, the "*.torrent" files of /BT/torrent/ one a
# line in byte order; /tmp/firmware-answer/torrent_list, when present, is
# written instead (names no file system would list).
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/get_torrent_list.sh "$@"
out=$(standin_path /upgrade/get_torrent_list.txt)
tmp=$(standin_temp_for "$out")
answer=$standin_tmp/firmware-answer/torrent_list
if [ -f "$answer" ]; then
  cat "$answer" >"$tmp"
else
  dir=$(standin_path /BT/torrent)
  : >"$tmp"
  for f in "$dir"/*.torrent; do
    [ -f "$f" ] && printf '%s\n' "${f##*/}"
  done | LC_ALL=C sort >"$tmp"
fi
standin_commit "$tmp" "$out"
