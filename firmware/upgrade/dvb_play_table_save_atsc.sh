#!/bin/sh
# Stand-in for the script that makes the ATSC channel table permanent (the
# device's flash copy): it only logs the call.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/dvb_play_table_save_atsc.sh "$@"
