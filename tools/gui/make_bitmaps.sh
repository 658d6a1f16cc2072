#!/bin/bash
# Makes the GUI's bitmaps in assets/gui/bitmaps/ with ImageMagick. The
# output is the same on every run: no time stamps, no random input.
#   tools/gui/make_bitmaps.sh [out-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../assets/gui/bitmaps}
mkdir -p "$out"
export MAGICK_THREAD_LIMIT=1
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# PNG without time chunks; JPEG without metadata.
png() { convert "$@" -strip -define png:exclude-chunks=date,time,tIME "png32:${out}/${name}"; }
jpg() { convert "$@" -strip -quality 90 -sampling-factor 2x2 "${out}/${name}"; }

# Page backgrounds (1280 x 720).
name=background.jpg jpg -size 1280x720 gradient:'#10243c-#02060c' \
  \( -size 1280x4 xc:'#f0a030' \) -geometry +0+150 -composite
name=setup.jpg jpg -size 1280x720 gradient:'#1c2a40-#070b12' \
  \( -size 1280x4 xc:'#2e8ad0' \) -geometry +0+150 -composite
name=list.jpg jpg -size 1280x720 gradient:'#182030-#05070b' \
  \( -size 1280x4 xc:'#40b070' \) -geometry +0+150 -composite
name=saver.jpg jpg -size 1280x720 xc:black

# Buttons: normal and focused (240 x 60), small keys (64 x 48).
name=button.png png -size 240x60 xc:none -fill '#2a3a55d0' -stroke '#6080a0' -strokewidth 2 \
  -draw 'roundrectangle 1,1 238,58 12,12'
name=button_sel.png png -size 240x60 xc:none -fill '#f0a030' -stroke '#fff0c0' -strokewidth 3 \
  -draw 'roundrectangle 1,1 238,58 12,12'
# Buttons of the other sizes the description uses (button_<w>x<h>.png and
# button_<w>x<h>_sel.png); make_description.py picks them by size.
for size in 360x60 600x60 180x50 200x48 300x44 320x36 680x44 120x48 200x44 360x56; do
  w=${size%x*} h=${size#*x}
  name=button_${size}.png png -size "$size" xc:none -fill '#2a3a55d0' -stroke '#6080a0' -strokewidth 2 \
    -draw "roundrectangle 1,1 $((w - 2)),$((h - 2)) 10,10"
  name=button_${size}_sel.png png -size "$size" xc:none -fill '#f0a030' -stroke '#fff0c0' -strokewidth 3 \
    -draw "roundrectangle 1,1 $((w - 2)),$((h - 2)) 10,10"
done
name=key.png png -size 64x48 xc:none -fill '#2a3a55e0' -stroke '#6080a0' -strokewidth 2 \
  -draw 'roundrectangle 1,1 62,46 8,8'
name=key_sel.png png -size 64x48 xc:none -fill '#f0a030' -stroke '#fff0c0' -strokewidth 2 \
  -draw 'roundrectangle 1,1 62,46 8,8'
name=segment.png png -size 40x12 xc:'#405070'
name=segment_on.png png -size 40x12 xc:'#f0a030'
name=state.png png -size 48x48 xc:none -fill '#2a3a55e0' -draw 'roundrectangle 0,0 47,47 8,8'
name=state_on.png png -size 48x48 xc:none -fill '#f0a030' -draw 'roundrectangle 0,0 47,47 8,8'

# Popup panels: opaque, so nothing of the page shows through (the OSD's own
# alpha over the background layer is the navigation's).
name=popup.png png -size 480x240 xc:none -fill '#101828ff' -stroke '#f0a030' -strokewidth 3 \
  -draw 'roundrectangle 2,2 477,237 18,18'
name=popup_large.png png -size 720x480 xc:none -fill '#101828ff' -stroke '#f0a030' -strokewidth 3 \
  -draw 'roundrectangle 2,2 717,477 18,18'
name=popup_wide.png png -size 1000x200 xc:none -fill '#101828ff' -stroke '#2e8ad0' -strokewidth 3 \
  -draw 'roundrectangle 2,2 997,197 18,18'

# Marks and icons.
name=logo.png png -size 160x48 xc:'#ff00ff' -fill '#f0a030' -font "$font" -pointsize 30 \
  -gravity center -annotate +0+0 'kelvaro'
name=arrow.png png -size 32x32 xc:none -fill '#f0a030' -draw 'polygon 4,8 28,8 16,26'
name=folder.png png -size 32x32 xc:none -fill '#e0b040' -draw 'rectangle 2,8 30,28' \
  -draw 'rectangle 2,4 14,10'
name=file.png png -size 32x32 xc:none -fill '#c0c8d0' -draw 'rectangle 6,2 26,30'
name=usb_logo.png png -size 64x40 xc:none -fill '#506070' -font "$font" -pointsize 18 -gravity center \
  -annotate +0+0 'USB' -stroke '#506070' -strokewidth 2 -fill none -draw 'roundrectangle 1,1 62,38 6,6'
name=usb_logo_f2.png png -size 64x40 xc:none -fill '#40d070' -font "$font" -pointsize 18 -gravity center \
  -annotate +0+0 'USB' -stroke '#40d070' -strokewidth 2 -fill none -draw 'roundrectangle 1,1 62,38 6,6'
# Background music: a note in a frame, dim while none plays, lit while it does.
for state in off:'#506070' on:'#40d070'; do
  colour=${state#*:}
  case ${state%%:*} in off) name=bg_music_logo.png ;; *) name=bg_music_logo_f2.png ;; esac
  png -size 64x40 xc:none -fill "$colour" -stroke "$colour" -strokewidth 1 \
    -draw 'ellipse 24,28 6,4 0,360' -draw 'ellipse 40,26 6,4 0,360' \
    -draw 'rectangle 28,10 30,28' -draw 'rectangle 44,8 46,26' -draw 'polygon 28,10 46,6 46,11 28,15' \
    -strokewidth 2 -fill none -draw 'roundrectangle 1,1 62,38 6,6'
done
name=shortmsg.png png -size 250x40 xc:none -fill '#000000c0' -stroke '#f0a030' -draw 'roundrectangle 0,0 249,39 8,8'
name=saver_logo.png png -size 320x96 xc:none -fill '#f0a030' -font "$font" -pointsize 60 -gravity center \
  -annotate +0+0 'kelvaro'
name=splash.jpg jpg -size 1280x720 gradient:'#10243c-#000000' -fill '#f0a030' -font "$font" -pointsize 96 \
  -gravity center -annotate +0+0 'kelvaro'

# The video site: its label and the rating pictures (0 to 5 of 5 marks lit).
name=youtube_text.png png -size 200x40 xc:none -fill '#e04040' -font "$font" -pointsize 24 -gravity center \
  -annotate +0+0 'Video site'
for n in 0 1 2 3 4 5; do
  draw=""
  for i in 0 1 2 3 4; do
    colour='#405070'
    [ "$i" -lt "$n" ] && colour='#f0a030'
    draw="$draw -fill '$colour' -draw 'rectangle $((i * 24 + 2)),2 $((i * 24 + 20)),20'"
  done
  name=yt_rate$n.png eval png -size 120x24 xc:none "$draw"
done

# ---- on-screen keyboard: 800 x 480, the key caps 120 pixels down, each at
# its cell of the controller's keyboard map (small letters and capitals).
keyboard_picture() {
  python3 - "$1" "$font" "$out/$2" <<'PY'
import subprocess, sys
capitals, font, target = sys.argv[1] == "1", sys.argv[2], sys.argv[3]
rows = [
    ([("`~", 2), ("1!", 55), ("2@", 108), ("3#", 161), ("4$", 214), ("5%", 267), ("6^", 320), ("7&", 374),
      ("8*", 427), ("9(", 480), ("0)", 533), ("-_", 586), ("=+", 639)], 54, 56, 58),
    ([("qQ", 82), ("wW", 135), ("eE", 188), ("rR", 241), ("tT", 294), ("yY", 348), ("uU", 401), ("iI", 454),
      ("oO", 507), ("pP", 560), ("[{", 612), ("]}", 666), ("\\|", 718)], 114, 56, 58),
    ([("aA", 97), ("sS", 150), ("dD", 203), ("fF", 256), ("gG", 309), ("hH", 362), ("jJ", 415), ("kK", 469),
      ("lL", 521), (";:", 575), ("'\"", 628)], 173, 56, 58),
    ([("zZ", 135), ("xX", 188), ("cC", 241), ("vV", 294), ("bB", 347), ("nN", 400), ("mM", 453), (",<", 506),
      (".>", 559), ("/?", 612)], 232, 56, 59),
]
keys = [(pair[1 if capitals else 0], x, y, w, h) for cells, y, w, h in rows for pair, x in cells]
keys += [("Back", 692, 56, 108, 58), ("Caps", 3, 173, 96, 58), ("Enter", 681, 173, 119, 58), ("Space", 244, 291, 313, 59)]
top = 120
args = ["convert", "-size", "800x480", "xc:none", "-fill", "#101828ff", "-stroke", "#f0a030", "-strokewidth", "3",
        "-draw", "roundrectangle 1,1 798,478 14,14", "-font", font, "-pointsize", "22", "-gravity", "NorthWest"]
for label, x, y, w, h in keys:
    y += top
    args += ["-fill", "#2a3a55ff", "-stroke", "#6080a0", "-strokewidth", "2",
             "-draw", "roundrectangle %d,%d %d,%d 6,6" % (x + 3, y + 3, x + w - 4, y + h - 4),
             "-fill", "#ffffff", "-stroke", "none"]
    # annotate reads "%" and "\\" as escapes and a leading "@" as a file name.
    shown = label.replace("\\", "\\\\").replace("%", "%%")
    if shown.startswith("@"):
        shown = "\\" + shown
    tx = x + w // 2 - (7 * len(label)) // 1 if len(label) > 1 else x + w // 2 - 7
    args += ["-annotate", "+%d+%d" % (max(tx, x + 6), y + h // 2 - 14), shown]
args += ["-strip", "-define", "png:exclude-chunks=date,time,tIME", "png32:" + target]
subprocess.run(args, check=True)
PY
}
keyboard_picture 0 keyboard_l.png
keyboard_picture 1 keyboard_b.png
# ---- end of the on-screen keyboard
