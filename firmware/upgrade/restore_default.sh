#!/bin/sh
# Stand-in for the factory reset: /etc/SETUP (and its saved copy) become the
# factory settings in /etc/SETUP.default.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/restore_default.sh "$@"
setup=$(standin_path /etc/SETUP)
if [ ! -f "$setup.default" ]; then
  echo "restore_default.sh: no factory settings in /etc/SETUP.default" >&2
  exit 1
fi
standin_replace_copy "$setup.default" "$setup" &&
  standin_replace_copy "$setup" "$setup.saved"
