#!/bin/sh
# Stand-in for the reboot script. The device would restart and never return;
# here the call is logged and the caller goes on.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/reboot.sh "$@"
exit 0
