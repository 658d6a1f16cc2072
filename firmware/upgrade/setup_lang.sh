#!/bin/sh
# Stand-in for the language script: LANGUAGE and LANGUAGESET through the
# settings tool.
case $0 in */*) standin_here=${0%/*} ;; *) standin_here=. ;; esac
. "$standin_here/../lib/standin.sh"
standin_begin /upgrade/setup_lang.sh "$@"
"$standin_here/../etc/SETUP_set" LANGUAGE "${1-}" || exit 1
"$standin_here/../etc/SETUP_set" LANGUAGESET 1
