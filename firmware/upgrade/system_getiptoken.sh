#!/bin/sh
# Stand-in for the token script /upgrade/system_getiptoken.sh: logs the call and succeeds
# (firmware-fail gives its exit code, 1 or any other).
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/system_getiptoken.sh "$@"
exit 0
