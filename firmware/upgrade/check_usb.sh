#!/bin/sh
# Stand-in for the USB storage check: makes /tmp/_usb_mount_ when storage is
# present, removes it when not. Presence comes from the answer file
# /tmp/check_usb.answer: "present" on its first line, anything else is
# absent. Without the file, storage is present when its mount point /USB
# holds an entry, as it does once a stick is mounted there.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
# Run every 0.4 s by the status pages, without arguments: the lean start.
if [ $# -eq 0 ]; then
  . "$standin_here/../lib/standin_poll.sh"
  standin_poll_begin /upgrade/check_usb.sh "$standin_here/../lib"
else
  . "$standin_here/../lib/standin.sh"
  standin_begin /upgrade/check_usb.sh "$@"
fi
marker=$standin_root/tmp/_usb_mount_
answer=$standin_root/tmp/check_usb.answer
state=
if [ -f "$answer" ]; then
  IFS= read -r state < "$answer"
else
  for entry in "$standin_root"/USB/* "$standin_root"/USB/.[!.]*; do
    if [ -e "$entry" ] || [ -L "$entry" ]; then
      state=present
      break
    fi
  done
fi
# Shell built-ins only, except the removal of a marker that is there.
if [ "$state" = present ]; then
  : > "$marker"
elif [ -e "$marker" ] || [ -L "$marker" ]; then
  rm -f "$marker"
fi
