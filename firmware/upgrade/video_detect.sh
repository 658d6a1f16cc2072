#!/bin/sh
# Stand-in for the video check of a file: writes /tmp/.video_detect_result,
# two lines that start with 1 when the file may be played. The lines come
# from the answer file /tmp/video_detect.answer when there is one, else
# both are "1".
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/video_detect.sh "$@"
result=$(standin_path /tmp/.video_detect_result)
answer=$(standin_path /tmp/video_detect.answer)
if [ -f "$answer" ]; then
  cat "$answer" > "$result"
else
  printf '1\n1\n' > "$result"
fi
