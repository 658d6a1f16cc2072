# Shared part of the firmware stand-ins. Sourced, never run; POSIX sh
# (dash, busybox ash).
#
# Every stand-in starts with
#     standin_begin NAME "$@"
# where NAME is the program's name as its callers write it ("/upgrade/suspend.sh",
# "set_outports"). That logs the call and obeys the control files below; it
# returns only when the stand-in is to go on and do its work.
#
# The device root is $DEVICE_ROOT (unset or empty: "/"). Files under
# "$DEVICE_ROOT/tmp/", where BASE is the stand-in's file name (suspend.sh,
# SETUP_set, set_outports, socket_recv_mips, ...):
#
#   firmware-calls.log    one line per call: NAME, then each argument as a
#                         space and the argument in single quotes. Inside the
#                         quotes a backslash is written \\, a single quote \',
#                         a line feed \n, a carriage return \r and a tab \t;
#                         every other byte stands for itself.
#   firmware-hook/BASE    when executable: run with the call's arguments (and
#                         the caller's standard input and output) before the
#                         stand-in acts; its exit status is ignored.
#   firmware-delay/BASE   seconds to wait before acting (decimal, fractions
#                         allowed), multiplied by SIM_TIME_SCALE.
#   firmware-fail/BASE    the call fails: exit with the code on the file's
#                         first line (0-255; an empty or other line gives 1),
#                         after logging, the hook and the delay, and before
#                         anything is written.

# The device root without a trailing "/" ("" for "/").
standin_root=${DEVICE_ROOT:-}
while [ "${standin_root%/}" != "$standin_root" ]; do
  standin_root=${standin_root%/}
done
standin_tmp=$standin_root/tmp

# Prints a device path mapped onto the device root.
standin_path() {
  printf '%s%s' "$standin_root" "$1"
}

# Prints its first argument, then the others quoted as in the call log,
# each preceded by a space, and a line end, in one write.
standin_quote() {
  LC_ALL=C awk -- 'BEGIN {
    line = ARGV[1]
    for (i = 2; i < ARGC; i++) {
      s = ARGV[i]
      q = ""
      n = length(s)
      for (j = 1; j <= n; j++) {
        c = substr(s, j, 1)
        if (c == "\\") c = "\\\\"
        else if (c == "\047") c = "\\\047"
        else if (c == "\n") c = "\\n"
        else if (c == "\r") c = "\\r"
        else if (c == "\t") c = "\\t"
        q = q c
      }
      line = line " \047" q "\047"
    }
    printf "%s\n", line
  }' "$@"
}

# Appends one line for this call to the call log, in one write. No subshell
# runs: a stand-in stopped mid-call leaves no copy of itself behind.
standin_log() {
  standin_name=$1
  shift
  [ -d "$standin_tmp" ] || mkdir -p "$standin_tmp" 2>/dev/null
  # Stand-ins the player polls (check_usb.sh) run without arguments: no
  # helper program is started for them.
  if [ $# -eq 0 ]; then
    if ! printf '%s\n' "$standin_name" >>"$standin_tmp/firmware-calls.log"; then
      echo "$standin_name: cannot write $standin_tmp/firmware-calls.log" >&2
    fi
  elif ! standin_quote "$standin_name" "$@" >>"$standin_tmp/firmware-calls.log"; then
    echo "$standin_name: cannot write $standin_tmp/firmware-calls.log" >&2
  fi
}

# Prints the first line of a file ("" when it is empty or unreadable).
standin_first_line() {
  standin_value=
  IFS= read -r standin_value <"$1" 2>/dev/null
  printf '%s' "$standin_value"
}

# Sleeps the nominal seconds given, scaled by SIM_TIME_SCALE.
standin_sleep() {
  case $1 in
    '' | *[!0-9.]* | *.*.* | .*)
      echo "standin: ignoring delay \"$1\" (not a number of seconds)" >&2
      return 0 ;;
  esac
  standin_real=$(awk -v d="$1" -v s="${SIM_TIME_SCALE:-1}" \
    'BEGIN { s += 0; if (s <= 0) s = 1; printf "%.3f", d * s }')
  case $standin_real in
    0.000) ;;
    *) sleep "$standin_real" ;;
  esac
}

# Exits with the code a fail file holds.
standin_fail() {
  standin_code=$(standin_first_line "$1")
  standin_code=$(printf '%s' "$standin_code" | tr -d ' \t\r')
  case $standin_code in
    '' | *[!0-9]* | ????*) standin_code=1 ;;
  esac
  [ "$standin_code" -le 255 ] || standin_code=1
  echo "$2: failing as told by $1 (exit $standin_code)" >&2
  exit "$standin_code"
}

standin_begin() {
  standin_self=$1
  shift
  standin_base=${standin_self##*/}
  standin_log "$standin_self" "$@"
  standin_obey "$@"
}

# Obeys the control files of the stand-in $standin_base; the arguments are
# the call's.
standin_obey() {
  if [ -f "$standin_tmp/firmware-hook/$standin_base" ] &&
     [ -x "$standin_tmp/firmware-hook/$standin_base" ]; then
    "$standin_tmp/firmware-hook/$standin_base" "$@" || :
  fi
  if [ -f "$standin_tmp/firmware-delay/$standin_base" ]; then
    standin_sleep "$(standin_first_line "$standin_tmp/firmware-delay/$standin_base")"
  fi
  if [ -f "$standin_tmp/firmware-fail/$standin_base" ]; then
    standin_fail "$standin_tmp/firmware-fail/$standin_base" "$standin_self"
  fi
}

# Reads a value from a KEY=value settings file the way the player does: the
# key is the text before the first "=", the value the text after the last
# one; the last matching line wins. Prints the value, or $3 when the file or
# the key is missing.
standin_setting() {
  if [ -r "$1" ]; then
    KEY=$2 LC_ALL=C awk -v dflt="$3" '
      BEGIN { key = ENVIRON["KEY"]; found = 0 }
      {
        sub(/\r$/, "")
        i = index($0, "=")
        if (i > 0 && substr($0, 1, i - 1) == key) {
          v = $0
          while ((j = index(v, "=")) > 0) v = substr(v, j + 1)
          value = v
          found = 1
        }
      }
      END { printf "%s", found ? value : dflt }' <"$1"
  else
    printf '%s' "$3"
  fi
}

# Prints the first IPv4 address of an interface other than loopback with
# its prefix length ("198.18.0.2/24"); nothing when there is none.
standin_local_ipv4() {
  ip -4 -o addr show scope global 2>/dev/null | awk '{ print $4; exit }'
}

# Files replaced in one step, so a kill at any moment leaves the whole old
# or the whole new file: the new contents go to a temporary name beside
# FILE (FILE.tmp.PID), are synced, and are renamed over FILE.
#     tmp=$(standin_temp_for FILE)    ... write "$tmp" ...
#     standin_commit "$tmp" FILE
# standin_temp_for first removes the temporary files of FILE that killed
# runs left (those whose process is gone).
standin_temp_for() {
  for standin_stale in "$1".tmp.*; do
    [ -f "$standin_stale" ] || continue
    standin_pid=${standin_stale##*.tmp.}
    case $standin_pid in '' | *[!0-9]*) continue ;; esac
    [ -e "/proc/$standin_pid" ] || rm -f "$standin_stale"
  done
  printf '%s' "$1.tmp.$$"
}

standin_commit() {
  # sync names one file with coreutils and newer busybox; else all of them.
  sync "$1" 2>/dev/null || sync
  mv -f "$1" "$2"
}

# Copies SRC over DEST in one step.
standin_replace_copy() {
  standin_copy_tmp=$(standin_temp_for "$2")
  if cp "$1" "$standin_copy_tmp" && standin_commit "$standin_copy_tmp" "$2"; then
    return 0
  fi
  rm -f "$standin_copy_tmp"
  return 1
}

# Prints an argument as the host sees it: one starting with "/" is a device
# path, mapped onto the device root; an http:// URL is fetched with curl
# into a file under $DEVICE_ROOT/tmp (keeping its extension and a frame
# selection "[N]"), whose path is printed; any other stands for itself.
# Callers remove the fetched files with standin_fetched_clean.
standin_arg() {
  case $1 in
    /*) standin_path "$1" ;;
    http://*) standin_fetch "$1" ;;
    *) printf '%s' "$1" ;;
  esac
}

standin_fetch() {
  standin_url=$1
  standin_frame=
  case $standin_url in
    *\[*\]) standin_frame="[${standin_url##*\[}"; standin_url=${standin_url%\[*} ;;
  esac
  standin_ext=${standin_url##*/}
  case $standin_ext in
    *.*) standin_ext=.$(printf '%s' "${standin_ext##*.}" | tr -cd 'A-Za-z0-9') ;;
    *) standin_ext= ;;
  esac
  [ -d "$standin_tmp" ] || mkdir -p "$standin_tmp"
  standin_file=$(mktemp "$standin_tmp/standin-fetch.$$.XXXXXX") || return 1
  mv -f "$standin_file" "$standin_file$standin_ext"
  standin_file=$standin_file$standin_ext
  curl -sS -f --max-time 30 --proto =http -o "$standin_file" -- "$standin_url" 2>/dev/null || :
  printf '%s%s' "$standin_file" "$standin_frame"
}

# Removes the files standin_arg fetched for this run.
standin_fetched_clean() {
  rm -f "$standin_tmp"/standin-fetch.$$.*
}
