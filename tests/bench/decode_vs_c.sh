#!/usr/bin/env bash
# qv8-decode's whole-process time against a plain C program of the same decoder
# (plain_decode.c) on a 5 M-sample VOC: pictures back to back at 12048 Hz in one block.
# Builds and installs the release preset, checks that both write the same PNG bytes (on
# each picture's own signal and on the long one), then times both in one hyperfine run.
#   bash tests/bench/decode_vs_c.sh      (QV8_BENCH_RUNS=N: runs per program, 20 by default)
# Measures only; nothing here is asserted as a test.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"

install_packages build bench
cd "$root" # the presets are found in the current folder
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
stage="$root/build/release/stage"
cmake --install "$root/build/release" --prefix "$stage" >/dev/null
decode="$stage/bin/qv8-decode"
encode="$stage/bin/qv8-encode"
plain="$root/build/release/tests/qv8_plain_decode"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

samples=5000000
rate=12048
header_size=26       # the file header
block_fields_size=16 # type, length, rate, bits, channels, format, reserved

# A 256 x 256 gray picture (PGM) whose value at x, y is the awk expression $2.
picture() {
    LC_ALL=C awk -v expr="$2" 'BEGIN {
        printf "P5\n256 256\n255\n"
        for (y = 0; y < 256; y++) for (x = 0; x < 256; x++) {
            if (expr == "ramp") v = x
            else if (expr == "bars") v = int(x / 32) % 2 * 255
            else if (expr == "diagonal") v = (x + 2 * y) % 256
            else v = int((x * y) / 256)
            printf "%c", v
        }
    }' >"$1"
}

# Both programs on one signal (and settings, if given): their PNGs must be the same bytes.
same_output() {
    "$decode" "$@" qv8.png
    "$plain" "$@" plain.png
    if ! cmp -s qv8.png plain.png; then
        echo "qv8-decode and qv8_plain_decode differ on $*" >&2
        exit 1
    fi
}

for pattern in ramp bars diagonal product; do
    picture "$pattern.pgm" "$pattern"
    "$encode" --rate "$rate" "$pattern.pgm" "$pattern.voc"
    same_output "$pattern.voc"
    same_output --sync 1200 --black 1400 --contrast 5 "$pattern.voc"
    # The samples alone: after the block's fields, before the terminator.
    tail -c +$((header_size + block_fields_size + 1)) "$pattern.voc" | head -c -1 >"$pattern.raw"
done

# The long signal: the pictures in turn, cut at $samples, in one rate-stating block.
while [ "$(stat -c %s long.raw 2>/dev/null || echo 0)" -lt "$samples" ]; do
    cat ramp.raw bars.raw diagonal.raw product.raw >>long.raw
done
length=$((samples + 12))
{
    head -c "$header_size" ramp.voc
    printf '\x09'
    printf "\\x$(printf %02x $((length & 255)))\\x$(printf %02x $((length >> 8 & 255)))\\x$(printf %02x $((length >> 16)))"
    head -c "$((header_size + block_fields_size))" ramp.voc | tail -c 12
    head -c "$samples" long.raw
    printf '\x00'
} >long.voc
same_output long.voc

runs=${QV8_BENCH_RUNS:-20}
hyperfine -N --warmup 3 --runs "$runs" --export-csv times.csv \
    -n qv8-decode "$decode long.voc qv8.png" \
    -n plain-c "$plain long.voc plain.png"
# times.csv: command,mean,stddev,median,user,system,min,max (seconds). On a loaded machine
# the processor time (user + system) is the steadier figure.
awk -F, 'NR > 1 { mean[$1] = $2; median[$1] = $4; cpu[$1] = $5 + $6; low[$1] = $7 }
    END {
        q = "qv8-decode"; c = "plain-c"
        printf "qv8-decode / plain C: %.3f (mean wall), %.3f (median wall), %.3f (fastest run), %.3f (mean processor time)\n",
            mean[q] / mean[c], median[q] / median[c], low[q] / low[c], cpu[q] / cpu[c]
    }' times.csv
