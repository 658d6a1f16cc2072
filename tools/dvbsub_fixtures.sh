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

# The intake fuzzer's seed for its data-field mode: mode byte 0x02, then the
# PES data fields of the 4-bit stream, back to back.
python3 - "$out/sub4bit.ts" "$out/sub4bit.fields" <<'PY'
import sys
ts = open(sys.argv[1], "rb").read()
pes, cur = [], None
for i in range(0, len(ts) - 187, 188):
    p = ts[i:i + 188]
    pid = ((p[1] & 0x1F) << 8) | p[2]
    if pid == 0 or pid >= 0x1000 or not p[3] & 0x10:
        continue
    off = 5 + p[4] if p[3] & 0x20 else 4
    if off >= 188:
        continue
    if p[1] & 0x40:
        if p[off:off + 3] != b"\0\0\1":
            continue
        cur = bytearray()
        pes.append(cur)
    if cur is not None:
        cur += p[off:]
out = bytearray(b"\x02")
for b in pes:
    b = b[:6 + ((b[4] << 8) | b[5])]
    out += b[9 + b[8]:]
open(sys.argv[2], "wb").write(out)
PY
echo "sub4bit.fields: $(wc -c < "$out/sub4bit.fields") bytes"
