#!/bin/sh
# Stand-in for the system upgrade script (argument: the upgrade image or
# source). Nothing is flashed; the call is logged.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/system_upgrade_new.sh "$@"
echo "system_upgrade_new.sh: no upgrade image, nothing done"
exit 0
