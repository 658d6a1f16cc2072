#!/bin/sh
# Rebuilds the DVB subtitle fixtures and their libavcodec oracle dumps:
#   tools/dvbsub_fixtures.sh [BUILD_DIR]   (default: build/default)
# The streams come from libavcodec's dvbsub encoder through dvbsub_mkstream;
# each .avdump is what libavcodec's decoder makes of its stream.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
bin=$build/tools/dvbsub
out=$root/tests/fixtures/dvbsub
for tool in dvbsub_mkstream dvbsub_avdump; do
  if [ ! -x "$bin/$tool" ]; then
    echo "dvbsub_fixtures: $bin/$tool missing (build the tools first)" >&2
    exit 1
  fi
done
mkdir -p "$out"

fixture() { # name, then dvbsub_mkstream options
  name=$1
  shift
  "$bin/dvbsub_mkstream" "$out/$name.ts" "$@"
  "$bin/dvbsub_avdump" "$out/$name.ts" > "$out/$name.avdump"
  echo "$name: $(wc -c < "$out/$name.ts") bytes, $(wc -l < "$out/$name.avdump") records"
}

fixture sub2bit --colours 4 --sets 5 --regions 3 --seed 2
fixture sub4bit --colours 16 --sets 5 --regions 3 --seed 4
fixture sub8bit --colours 256 --sets 4 --regions 2 --seed 8
fixture sub4bit_hd --colours 16 --sets 4 --regions 2 --display 1920x1080 --seed 16
