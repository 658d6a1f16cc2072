# Shared part of linkwarden's firmware stand-ins (sourced, needs $name).
# Each stand-in appends to $DEVICE_ROOT/standin/<name>.log: "start [arg]..."
# when it starts, then "exit <status>" or "term". Its control file
# $DEVICE_ROOT/standin/<name>.ctl holds key=value lines:
#   sleep=<seconds>   run time before it ends (real seconds)
#   status=<n>        exit status
#   ignore_term=1     ignore SIGTERM (only SIGKILL ends it)
#   mode=real         ifconfig, udhcpc: do the real work (inside a namespace)
#   address=<a/len>   setup_static_ip.sh: the address it sets (198.18.0.0/15)
standin_dir="${DEVICE_ROOT:-}/standin"
mkdir -p "$standin_dir" 2>/dev/null

ctl() {
  [ -f "$standin_dir/$name.ctl" ] || return 0
  sed -n "s/^$1=//p" "$standin_dir/$name.ctl" | tail -n 1
}

log() { printf '%s\n' "$*" >>"$standin_dir/$name.log"; }

log_start() {
  # The TERM handling is in place once "start" is in the log.
  handle_term
  {
    printf 'start'
    for a in "$@"; do printf ' [%s]' "$a"; done
    printf '\n'
  } >>"$standin_dir/$name.log"
}

handle_term() {
  if [ "$(ctl ignore_term)" = 1 ]; then
    trap '' TERM
  else
    trap 'log term; exit 143' TERM
  fi
}

# Sleeps the control's run time (interruptible by SIGTERM), then ends with
# the control's status.
finish() {
  handle_term
  s=$(ctl sleep)
  if [ -n "$s" ]; then
    sleep "$s" &
    wait $!
  fi
  st=$(ctl status)
  st=${st:-0}
  log "exit $st"
  exit "$st"
}

# Stays until SIGTERM (or SIGKILL).
stay() {
  handle_term
  while :; do
    sleep 1 &
    wait $!
  done
}

# True for an IPv4 address (optionally with /len) inside 198.18.0.0/15.
test_net_address() {
  case $1 in
    198.18.* | 198.19.*) return 0 ;;
  esac
  return 1
}
