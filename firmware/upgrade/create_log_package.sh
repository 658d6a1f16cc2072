#!/bin/sh
# Stand-in for the log package script: logs the call (fails when told to).
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/create_log_package.sh "$@"
exit 0
