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
