#!/bin/sh
# Stand-in for /upgrade/wireless_p1.sh <interface>: logs, then ends after
# its control's run time with its status.
name=wireless_p1.sh
. "${DEVICE_ROOT:-}/standin/standin.sh"
log_start "$@"
finish
