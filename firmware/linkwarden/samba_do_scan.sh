#!/bin/sh
# Stand-in for /upgrade/samba_do_scan.sh <interface>: logs, then ends after
# its control's run time with its status.
name=samba_do_scan.sh
. "${DEVICE_ROOT:-}/standin/standin.sh"
log_start "$@"
finish
