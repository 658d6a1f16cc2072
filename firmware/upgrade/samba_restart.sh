#!/bin/sh
# Stand-in for /upgrade/samba_restart.sh: logs; restarts nothing.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/samba_restart.sh "$@"
