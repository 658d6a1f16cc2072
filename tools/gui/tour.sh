#!/bin/bash
# Draws every page and popup of the shipped description in both languages:
#   tools/gui/tour.sh <gui_tour binary> <out-dir>
# writes <out-dir>/EN/*.png and <out-dir>/DE/*.png.
set -euo pipefail
tour=$(realpath "$1")
out=$(realpath -m "$2")
src=$(cd "$(dirname "$0")/../.." && pwd)
root=$(mktemp -d /tmp/kv-tour-XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/root" "$root/etc"
cp -R "$src/assets/gui" "$root/root/gui"
cp -R "$src/assets/language" "$root/language"
for dir in lib upgrade bin; do cp -R "$src/firmware/$dir" "$root/$dir"; done
for lang in EN DE; do
  ln -sfn "../language/$lang" "$root/etc/kelvaro_locale"
  mkdir -p "$out/$lang"
  (cd "$root/root" && DEVICE_ROOT=$root "$tour" gui/kelvaro.xml "$out/$lang" > /dev/null)
done
echo "$out"
