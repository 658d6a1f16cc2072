#!/bin/sh
# Stand-in for /upgrade/mount_history_samba.sh <interface>: logs, then ends after
# its control's run time with its status.
name=mount_history_samba.sh
. "${DEVICE_ROOT:-}/standin/standin.sh"
log_start "$@"
finish
