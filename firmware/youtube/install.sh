#!/bin/sh
# Installs the video site's offline stand-in scripts and the feed builder
# into a device tree:
#   install.sh ROOT [FEEDSMITH]
# ROOT/opt/youtube gets the scripts (run as "python", from PATH; c.py the
# link script) and, when
# given, the feedsmith binary as ROOT/opt/youtube/feedsmith; the "/YouTube"
# folders the device ships are made; etc/yt_users and etc/yt_fav get sample
# contents unless they exist.
set -eu
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: install.sh ROOT [FEEDSMITH]" >&2; exit 2; }
root=$1
case $root in
  "" | /) echo "install.sh: refusing to install into /" >&2; exit 2 ;;
esac
src=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$root/opt/youtube" "$root/etc" "$root/tmp"
for f in sample_feed.py m.py m_r.py u.py s.py uri.py c.py; do
  cp -f "$src/$f" "$root/opt/youtube/$f"
done
if [ $# -eq 2 ]; then
  cp -f "$2" "$root/opt/youtube/feedsmith.tmp.$$"
  chmod 755 "$root/opt/youtube/feedsmith.tmp.$$"
  mv -f "$root/opt/youtube/feedsmith.tmp.$$" "$root/opt/youtube/feedsmith"
fi
for feed in most_viewed top_rated recently_featured watch_on_mobile most_discussed \
    top_favorites most_linked most_responded most_recent; do
  for region in All Australia Brazil Canada Czech_Republic France Germany \
      Great_Britain Holland Hong_Kong India Ireland Israel Italy Japan Mexico \
      New_Zealand Poland Russia South_Korea Spain Sweden Taiwan United_States; do
    mkdir -p "$root/YouTube/$feed/$region"
  done
done
mkdir -p "$root/YouTube/users" "$root/YouTube/search" "$root/YouTube/my_favorites"
[ -e "$root/etc/yt_users" ] || printf 'sampleuser\nanotheruser\n' >"$root/etc/yt_users"
if [ ! -e "$root/etc/yt_fav" ]; then
  (cd "$root/opt/youtube" && python3 -c 'import sample_feed; sample_feed.sample("favourites", 3)') \
    >"$root/etc/yt_fav"
fi
