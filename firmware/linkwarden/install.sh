#!/bin/sh
# Installs linkwarden's firmware stand-ins into a device tree:
#   install.sh [--keep] ROOT
# --keep leaves programs that are already there (the main program's own
# stand-ins of the same scripts).
set -eu
keep=0
if [ "${1:-}" = --keep ]; then keep=1; shift; fi
[ $# -eq 1 ] || { echo "usage: install.sh [--keep] ROOT" >&2; exit 2; }
root=$1
case $root in
  "" | /) echo "install.sh: refusing to install into /" >&2; exit 2 ;;
esac
src=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$root/sbin" "$root/upgrade" "$root/standin" "$root/tmp" "$root/etc"
put() {
  if [ "$keep" = 1 ] && [ -e "$2" ]; then return 0; fi
  cp -f "$1" "$2.tmp.$$"
  chmod "$3" "$2.tmp.$$"
  mv -f "$2.tmp.$$" "$2"
}
put "$src/standin.sh" "$root/standin/standin.sh" 644
put "$src/udhcpc.event" "$root/standin/udhcpc.event" 755
put "$src/ifconfig" "$root/sbin/ifconfig" 755
put "$src/udhcpc" "$root/sbin/udhcpc" 755
for s in setup_static_ip.sh wireless_p1.sh samba_do_scan.sh mount_history_samba.sh; do
  put "$src/$s" "$root/upgrade/$s" 755
done
