#!/usr/bin/env bash
# The SDK switch: the simulated SDK installed as a vendor tree (headers in
# include/, the library in lib/), then kelvaro configured and built against
# that folder, with nothing of sdk/ compiled, and run.
set -euo pipefail
build=$1 source=$2 generator=$3 system_libs=${4// /;}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --component sdk --prefix "$work/sdk" >/dev/null
test -f "$work/sdk/include/rmdef.h" && test -f "$work/sdk/lib/libkvsdk_sim.a"

cmake -S "$source" -B "$work/build" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
  -DKV_CHIP_SDK="$work/sdk" -DKV_CHIP_SDK_SYSTEM_LIBS="$system_libs" -DKV_TESTS=OFF \
  -DKV_COMPONENTS="common;sdk;base;upnp;gui;player;controller;app" >"$work/configure.log"
cmake --build "$work/build" --target kelvaro -j 4 >"$work/build.log" || { cat "$work/build.log"; exit 1; }

if find "$work/build" -name '*.o' -path '*kvsdk_sim*' | grep -q .; then
  echo "the simulation was compiled instead of taken from the tree"; exit 1
fi
grep -rq "$work/sdk/lib/libkvsdk_sim.a" "$work/build/app" || { echo "kelvaro did not link the tree's library"; exit 1; }

status=0
out=$("$work/build/app/kelvaro" 2>&1) || status=$?
[ "$status" -eq 255 ] || { echo "kelvaro without arguments exited $status"; exit 1; }
grep -q "^Usage : " <<<"$out" || { echo "no usage text: $out"; exit 1; }
echo "kelvaro built and ran against the SDK tree"
