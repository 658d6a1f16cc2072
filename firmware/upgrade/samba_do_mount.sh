#!/bin/sh
# Stand-in for the Samba mount script:
#   samba_do_mount.sh direct 1 SERVER SHARE USER [PASSWORD]
# Logs the call (the password too: the log is the tests' record of what
# arrived) and succeeds; firmware-fail makes it fail, firmware-hook runs a
# real client first (the peer test lists the share with smbclient there;
# a failing hook leaves "$DEVICE_ROOT/tmp/samba_mount.failed", which turns
# the answer into exit 1).
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
rm -f "$standin_tmp/samba_mount.failed"
standin_begin /upgrade/samba_do_mount.sh "$@"
if [ $# -lt 5 ] || [ "$1" != direct ]; then
  echo "samba_do_mount.sh: usage: samba_do_mount.sh direct 1 SERVER SHARE USER [PASSWORD]" >&2
  exit 2
fi
[ ! -e "$standin_tmp/samba_mount.failed" ] || exit 1
exit 0
