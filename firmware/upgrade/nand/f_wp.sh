#!/bin/sh
# Stand-in for the flash write-protect switch: READ protects, WRITE opens.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../../lib/standin.sh"
standin_begin /upgrade/nand/f_wp.sh "$@"
case $1 in READ | WRITE) exit 0 ;; *) exit 2 ;; esac
