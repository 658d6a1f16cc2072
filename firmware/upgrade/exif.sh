#!/bin/sh
# Stand-in for the picture information script: writes three lines about the
# picture PATH into OUT (both device paths): the date taken, the camera, and
# the picture's size with its exposure. The lines come from exiftool; a
# value the picture lacks is left empty. Without exiftool, or for a file it
# cannot read, OUT gets three empty lines.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/exif.sh "$@"
[ $# -eq 2 ] || { echo "usage: exif.sh PATH OUT" >&2; exit 2; }
picture=$(standin_path "$1")
out=$(standin_path "$2")
# exiftool prints the six values one a line, "-" for a missing one.
if command -v exiftool >/dev/null 2>&1 &&
   values=$(exiftool -q -q -m -f -s3 -d '%Y-%m-%d %H:%M:%S' \
     -DateTimeOriginal -Make -Model -ImageSize -ExposureTime -FNumber -- "$picture" 2>/dev/null); then
  printf '%s\n' "$values" | awk '
    { v[NR] = ($0 == "-") ? "" : $0 }
    function join(a, b) { return a == "" ? b : (b == "" ? a : a " " b) }
    END {
      print v[1]
      print join(v[2], v[3])
      exposure = v[5] == "" ? "" : v[5] "s"
      aperture = v[6] == "" ? "" : "F" v[6]
      print join(v[4], join(exposure, aperture))
    }' > "$out"
else
  printf '\n\n\n' > "$out"
fi
