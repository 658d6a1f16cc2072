#!/bin/sh
# Stand-in for the script that makes the video site's user list and
# favourites permanent: logs its call and does nothing else.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/user_save.sh "$@"
exit 0
