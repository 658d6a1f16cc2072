#!/bin/sh
# Stand-in for the music scan script: scanmusic.sh FOLDER LIST writes the
# music files under FOLDER (mp3, wav, wma, ogg, flac, m4a, aac, any case),
# one device path a line in name order, into LIST (both device paths).
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/scanmusic.sh "$@"
[ $# -eq 2 ] || { echo "usage: scanmusic.sh FOLDER LIST" >&2; exit 2; }
folder=$(standin_path "$1")
list=$(standin_path "$2")
find "$folder" -type f \( -iname '*.mp3' -o -iname '*.wav' -o -iname '*.wma' -o -iname '*.ogg' \
  -o -iname '*.flac' -o -iname '*.m4a' -o -iname '*.aac' \) -print 2>/dev/null |
  LC_ALL=C sort | while IFS= read -r f; do printf '%s\n' "${f#"$standin_root"}"; done > "$list"
