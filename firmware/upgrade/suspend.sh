#!/bin/sh
# Stand-in for the suspend script. On the device it blanks the outputs, puts
# the box to sleep and returns when POWER wakes it up; here sleep and wake-up
# are one step, made to last by tmp/firmware-delay/suspend.sh.
# While it runs, tmp/.outputs_off says the outputs are blanked (the
# simulated TV shows black).
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
outputs_off=$standin_tmp/.outputs_off
trap 'rm -f "$outputs_off"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
[ -d "$standin_tmp" ] || mkdir -p "$standin_tmp"
: > "$outputs_off"
standin_begin /upgrade/suspend.sh "$@"
exit 0
