#!/bin/sh
# Stand-in for the suspend script. On the device it blanks the outputs, puts
# the box to sleep and returns when POWER wakes it up. Here the box sleeps
# until POWER: the word 10 (little-endian) on the remote FIFO that
# KELVARO_REMOTE names (a device path), or "q" typed on the keyboard handed
# on as descriptor 3. Other keys are swallowed, as by a sleeping box. With
# neither, or at the keyboard's end, it wakes at once.
# tmp/firmware-delay/suspend.sh makes the sleep last at least that long.
# While it runs, tmp/.outputs_off says the outputs are blanked (the
# simulated TV shows black).
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
outputs_off=$standin_tmp/.outputs_off
trap 'rm -f "$outputs_off"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
[ -d "$standin_tmp" ] || mkdir -p "$standin_tmp"
: > "$outputs_off"
standin_begin /upgrade/suspend.sh "$@"

# The bytes of one read of $1 bytes from standard input, as decimal numbers.
suspend_read() {
  dd bs="$1" count=1 iflag=fullblock 2>/dev/null | od -An -tu1
}

# Opening the FIFO waits for a writer; a writer that left reads as empty.
suspend_wait_remote() {
  suspend_fifo=$(standin_path "$1")
  [ -p "$suspend_fifo" ] || return 0
  while :; do
    # shellcheck disable=SC2046
    set -- $(suspend_read 4 <"$suspend_fifo")
    [ "$*" = "10 0 0 0" ] && return 0
  done
}

suspend_wait_keyboard() {
  while :; do
    # shellcheck disable=SC2046
    set -- $(suspend_read 1 <&3)
    [ $# -eq 0 ] && return 0
    [ "$1" = 113 ] && return 0
  done
}

if [ -n "${KELVARO_REMOTE:-}" ]; then
  suspend_wait_remote "$KELVARO_REMOTE"
elif { true <&3; } 2>/dev/null; then
  suspend_wait_keyboard
fi
exit 0
