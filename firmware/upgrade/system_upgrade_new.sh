#!/bin/sh
# Stand-in for the system upgrade script. Nothing is flashed; the call is
# logged. It writes one line per nominal second into /tmp/upgrade.tmp (the
# count in firmware-answer/system_upgrade_new.lines, default 6), then the
# result file /upgrade/qorbe.result as firmware-answer/system_upgrade_new.sh
# says: none (the default: there is no upgrade image, "qorbe: 101"), ok (an
# image taken, "qorbe: UPGRADE OK"), code:N ("qorbe: N"), text:T (T as it
# stands), empty, missing (no file) or long (300 bytes of text).
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/system_upgrade_new.sh "$@"
progress=$(standin_path /tmp/upgrade.tmp)
result=$(standin_path /upgrade/qorbe.result)
lines=6
if [ -f "$standin_tmp/firmware-answer/system_upgrade_new.lines" ]; then
  lines=$(standin_first_line "$standin_tmp/firmware-answer/system_upgrade_new.lines")
fi
case $lines in '' | *[!0-9]*) lines=6 ;; esac
answer=none
if [ -f "$standin_tmp/firmware-answer/system_upgrade_new.sh" ]; then
  answer=$(standin_first_line "$standin_tmp/firmware-answer/system_upgrade_new.sh")
fi
: >"$progress"
i=0
while [ "$i" -lt "$lines" ]; do
  i=$((i + 1))
  echo "step $i" >>"$progress"
  standin_sleep 1
done
rm -f "$result"
case $answer in
  none) printf 'qorbe: 101\n' >"$result" ;;
  ok) printf 'qorbe: UPGRADE OK\n' >"$result" ;;
  code:*) printf 'qorbe: %s\n' "${answer#code:}" >"$result" ;;
  text:*) printf '%s' "${answer#text:}" >"$result" ;;
  empty) : >"$result" ;;
  missing) ;;
  long) awk 'BEGIN { for (i = 0; i < 300; i++) printf "x" }' >"$result" ;;
esac
if [ "$answer" = none ]; then
  echo "system_upgrade_new.sh: no upgrade image, nothing done"
else
  echo "system_upgrade_new.sh: nothing flashed, result as answered ($answer)"
fi
exit 0
