#!/bin/sh
# Stand-in for the DVB start script: "TABLE CHANNEL MODE" (MODE 1 DVB-T,
# 2 ATSC). Starts the external DVB player (usr/bin/play_psfdemux) in the
# background on the channel table and returns once it listens.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/dvb_start.sh "$@"
[ $# -eq 3 ] || { echo "dvb_start.sh: TABLE CHANNEL MODE" >&2; exit 1; }
player=$(standin_path /usr/bin/play_psfdemux)
socket=$standin_tmp/psf_server_socket
python3 "$player" "$1" "$2" "$3" </dev/null >>"$standin_tmp/play_psfdemux.log" 2>&1 &
# The player tunes its channel first (the simulated bus is slow under a
# sanitizer or an emulator, and its tune may take 30 s), then listens.
tries=0
while [ ! -S "$socket" ] && [ $tries -lt 600 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
[ -S "$socket" ]
