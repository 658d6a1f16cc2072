#!/bin/sh
# Stand-in for the suspend script. On the device it blanks the outputs, puts
# the box to sleep and returns when POWER wakes it up; here sleep and wake-up
# are one step, made to last by tmp/firmware-delay/suspend.sh.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/suspend.sh "$@"
exit 0
