#!/bin/sh
# Stand-in for the USB storage check: makes /tmp/_usb_mount_ when storage is
# present, removes it when not. Presence comes from the answer file
# /tmp/check_usb.answer: "present" on its first line, anything else (or no
# file) is absent.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/check_usb.sh "$@"
marker=$(standin_path /tmp/_usb_mount_)
answer=$(standin_path /tmp/check_usb.answer)
state=
[ -f "$answer" ] && IFS= read -r state < "$answer"
if [ "$state" = present ]; then
  : > "$marker"
else
  rm -f "$marker"
fi
