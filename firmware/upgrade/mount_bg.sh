#!/bin/sh
# Stand-in for the script that mounts the background picture store at DIR,
# read-only (R) or writable (RW): the folder is made in the device tree.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/mount_bg.sh "$@"
[ $# -eq 2 ] || exit 2
case $2 in R | RW) ;; *) exit 2 ;; esac
case $1 in /*) ;; *) exit 2 ;; esac
mkdir -p "$(standin_path "$1")"
