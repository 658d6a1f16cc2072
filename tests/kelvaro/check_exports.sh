#!/bin/sh
# Usage: check_exports.sh READELF BINARY
# Fails unless every hook name is defined in the binary's dynamic symbols.
readelf=$1
binary=$2
symbols=$("$readelf" --dyn-syms -W "$binary") || exit 1
missing=0
for name in RMMalloc RMCalloc RMFree RMMemset RMMemcpy RMMemcmp \
            RMDBGPRINT_implementation RMDBGLOG_implementation file_output console_output \
            LocalGetTimeInMicroSeconds LocalMicroSecondSleep mzlock mzunlock \
            verbose_stdout verbose_stderr DebugLevel; do
  # Defined: a section index other than UND.
  if ! printf '%s\n' "$symbols" | awk -v n="$name" '$8 == n && $7 != "UND" { found = 1 } END { exit !found }'; then
    echo "not exported: $name"
    missing=$((missing + 1))
  fi
done
[ "$missing" -eq 0 ] && echo "all 17 hooks exported"
[ "$missing" -eq 0 ]
