#!/bin/sh
# Stand-in for the script that makes the user's files in /etc permanent
# (the device's flash copy: resume positions, the video site's users and
# favourites): it only logs the call.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/user_save.sh "$@"
exit 0
