#!/bin/sh
# Stand-in for a system information script: "Label=value" lines into its
# text file.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/get_sys_info_sw.sh "$@"
out=$(standin_path /upgrade/get_sys_info_sw.txt)
case sw in
  sw) printf 'Version=1.00\nBuild=simulation\n' ;;
  hw) printf 'Board=simulated\nMemory=256MB\n' ;;
  disk) printf 'Disk=none\n' ;;
  net) printf 'Interface=%s\nIP=dhcp\n' "${1-wired}" ;;
esac > "$out"
