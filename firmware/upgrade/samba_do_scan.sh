#!/bin/sh
# Stand-in for /upgrade/samba_do_scan.sh: asks each host of
# /tmp/firmware-answer/samba_hosts (one a line) for its shares with the real
# "smbclient -N -L". A share that refuses a guest goes to /tmp/.smb_passwdlist
# as //host/share; a guest share's files are fetched into
# /SAMBA/<host>_<share>/, which stands for the device's mount of it.
# Administrative shares (ending "$") and names that are not one folder name
# are passed over. Without smbclient or hosts, both lists are empty.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/samba_do_scan.sh "$@"
hosts=$standin_tmp/firmware-answer/samba_hosts
passwd=$standin_tmp/.smb_passwdlist
samba=$(standin_path /SAMBA)
mkdir -p "$samba"
tmp=$(standin_temp_for "$passwd")
: >"$tmp"
plain() {
  case $1 in '' | . | .. | -* | */* | *'$') return 1 ;; esac
  case $1 in *[!A-Za-z0-9._\ -]*) return 1 ;; esac
  return 0
}
if [ -f "$hosts" ] && command -v smbclient >/dev/null 2>&1; then
  while IFS= read -r host; do
    plain "$host" || continue
    smbclient -N -g -L "$host" 2>/dev/null | awk -F'|' '$1 == "Disk" { print $2 }' |
      while IFS= read -r share; do
        plain "$share" || continue
        if smbclient -N "//$host/$share" -c 'ls' >/dev/null 2>&1; then
          dest=$samba/${host}_$share
          mkdir -p "$dest"
          (cd "$dest" && smbclient -N "//$host/$share" -c 'recurse ON; prompt OFF; mget *' >/dev/null 2>&1)
        else
          printf '//%s/%s\n' "$host" "$share" >>"$tmp"
        fi
      done
  done <"$hosts"
fi
standin_commit "$tmp" "$passwd"
