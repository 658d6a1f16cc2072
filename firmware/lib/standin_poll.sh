# Start of the stand-ins the player runs many times a second without
# arguments (check_usb.sh). Sourced, never run; POSIX sh. Instead of
# standin_begin:
#     standin_poll_begin NAME LIBDIR
# logs the call as standin_begin does and reads the rest of the library
# (LIBDIR/standin.sh) only when a control file is there for the stand-in,
# which standin_obey then obeys: the stand-in pays for one shell, not for
# reading the whole library on every call.

standin_root=${DEVICE_ROOT:-}
while [ "${standin_root%/}" != "$standin_root" ]; do
  standin_root=${standin_root%/}
done
standin_tmp=$standin_root/tmp

standin_poll_begin() {
  standin_self=$1
  standin_base=${1##*/}
  [ -d "$standin_tmp" ] || mkdir -p "$standin_tmp" 2>/dev/null
  if ! printf '%s\n' "$standin_self" >>"$standin_tmp/firmware-calls.log"; then
    echo "$standin_self: cannot write $standin_tmp/firmware-calls.log" >&2
  fi
  if [ -e "$standin_tmp/firmware-hook/$standin_base" ] || [ -e "$standin_tmp/firmware-delay/$standin_base" ] ||
     [ -e "$standin_tmp/firmware-fail/$standin_base" ]; then
    . "$2/standin.sh"
    standin_obey
  fi
}
