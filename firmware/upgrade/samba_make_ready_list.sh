#!/bin/sh
# Stand-in for /upgrade/samba_make_ready_list.sh: writes /tmp/.smb_ready, the
# folders of /SAMBA/ (the mounted shares) one a line in byte order.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/samba_make_ready_list.sh "$@"
out=$standin_tmp/.smb_ready
tmp=$(standin_temp_for "$out")
for d in "$(standin_path /SAMBA)"/*; do
  [ -d "$d" ] && printf '%s\n' "${d##*/}"
done | LC_ALL=C sort >"$tmp"
standin_commit "$tmp" "$out"
