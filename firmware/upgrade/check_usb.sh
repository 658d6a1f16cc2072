#!/bin/sh
# Stand-in for the USB storage check: makes /tmp/_usb_mount_ when storage is
# present, removes it when not. Presence comes from the answer file
# /tmp/check_usb.answer: "present" on its first line, anything else (or no
# file) is absent.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/check_usb.sh "$@"
marker=$standin_root/tmp/_usb_mount_
answer=$standin_root/tmp/check_usb.answer
state=
[ -f "$answer" ] && IFS= read -r state < "$answer"
# Run every 0.44 s by the status pages: shell built-ins only, except the
# removal of a marker that is there.
if [ "$state" = present ]; then
  : > "$marker"
elif [ -e "$marker" ] || [ -L "$marker" ]; then
  rm -f "$marker"
fi
