#!/bin/sh
# Stand-in for /upgrade/check_host.sh TEXT: answers in /upgrade/check_host.txt ("OK", or
# what firmware-answer/check_host.sh says; see lib/check_answer.sh).
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
. "$standin_here/../lib/check_answer.sh"
standin_begin /upgrade/check_host.sh "$@"
check_answer check_host
