#!/bin/bash
# qv8-monitor --serve: line latency from audio to browser and raw clients (median, 95th
# percentile), the monitor's CPU with no page, with the page and 0 clients, and with 20
# clients, over a recording of two pictures played at its own pace; then memory over a
# 30-minute band recording at full speed with 20 clients and a stalled one.
# usage: tests/bench/serve_bench.sh BUILD_DIR (the release build: build/release)
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
monitor=$build/apps/qv8-monitor

python3 -c "
print('P2 64 48 255')
for y in range(48): print(' '.join(str((x // 8 * 36 + y * 2) % 256) for x in range(64)))" >test.pgm
"$build/apps/qv8-encode" test.pgm picture.voc
sox -D -n -r 12048 -b 8 -e unsigned -c 1 gap.voc trim 0 1.5
sox -D gap.voc picture.voc gap.voc picture.voc gap.voc -b 16 two.wav

/usr/bin/time -f "no page: monitor CPU %P of a core (%e s)" \
    "$monitor" --quiet --realtime --out plain two.wav >/dev/null
/usr/bin/python3 "$here/serve_bench.py" "$monitor" two.wav 0
/usr/bin/python3 "$here/serve_bench.py" "$monitor" two.wav 0 browser
/usr/bin/python3 "$here/serve_bench.py" "$monitor" two.wav 20 browser

"$build/tests/band_recording" band.raw truth.tsv 30 7
"$monitor" --quiet --raw u8 --rate 12048 --out reference - <band.raw >reference.tsv
/usr/bin/python3 "$here/../e2e/serve_load.py" "$monitor" band.raw reference.tsv reference
