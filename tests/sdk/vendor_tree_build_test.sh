#!/usr/bin/env bash
# The SDK switch: the simulated SDK installed as a vendor tree (headers in
# include/, libraries and the tuner kits' objects in lib/, the tree's CMake
# package naming them), then every component configured and built against
# that folder with the given generator, nothing of sdk/ compiled, the
# tree's libraries linked, and kelvaro run.
set -euo pipefail
build=$1 source=$2 generator=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/sdk

cmake --install "$build" --component sdk --prefix "$tree" >/dev/null
for f in include/rmdef.h lib/libkvsdk_sim.a lib/libllad.so lib/libnxpbsl.a lib/cmake/ChipSDK/ChipSDKConfig.cmake; do
  test -f "$tree/$f" || { echo "the tree lacks $f"; exit 1; }
done
# The screen window's program, where the build has one.
if [ -x "$build/sdk/kv-screen-window" ] && [ ! -x "$tree/bin/kv-screen-window" ]; then
  echo "the tree lacks bin/kv-screen-window"; exit 1
fi

cmake -S "$source" -B "$work/build" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
  -DKV_CHIP_SDK="$tree" -DKV_TESTS=OFF >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" -j 4 >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log"; exit 1; }

for target in kvsdk_sim llad tunerkits nxpbsl; do
  compiled=$(find "$work/build" -name '*.o' -path "*/$target.dir/*")
  if [ -n "$compiled" ]; then
    echo "$target was compiled instead of taken from the tree"; exit 1
  fi
done

# The link command of a target, from the generator's own record of it.
link_command() {
  local target=$1 dir=$2 name=$3
  case "$generator" in
    Ninja*) ninja -C "$work/build" -t commands "$target" | tail -n 1 ;;
    *) cat "$work/build/$dir/CMakeFiles/$name.dir/link.txt" ;;
  esac
}
# Each text is taken whole before it is searched: grep -q stops at its
# first match, and under pipefail the writer's broken pipe would fail the
# check.
kelvaro_link=$(link_command app/kelvaro app kelvaro)
tuner_link=$(link_command tuner/libtunerlib.so tuner tunerlib)
tuner_loads=$(ldd "$work/build/tuner/libtunerlib.so")
grep -qF "$tree/lib/libkvsdk_sim.a" <<<"$kelvaro_link" ||
  { echo "kelvaro did not link the tree's library"; exit 1; }
grep -qF "$tree/lib/tunerkits/" <<<"$tuner_link" ||
  { echo "the tuner library did not link the tree's kits"; exit 1; }
grep -qF "$tree/lib/libllad.so" <<<"$tuner_loads" ||
  { echo "the tuner library does not load the tree's libllad.so"; exit 1; }

status=0
out=$("$work/build/app/kelvaro" 2>&1) || status=$?
[ "$status" -eq 255 ] || { echo "kelvaro without arguments exited $status"; exit 1; }
grep -q "^Usage : " <<<"$out" || { echo "no usage text: $out"; exit 1; }
echo "every component built against the SDK tree ($generator), kelvaro ran"
