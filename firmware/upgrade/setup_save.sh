#!/bin/sh
# Stand-in for the script that makes the settings permanent: /etc/SETUP is
# copied to /etc/SETUP.saved (the device's flash copy).
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/setup_save.sh "$@"
setup=$(standin_path /etc/SETUP)
[ -f "$setup" ] || exit 0
standin_replace_copy "$setup" "$setup.saved"
