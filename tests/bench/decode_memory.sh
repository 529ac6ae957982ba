#!/bin/bash
# qv8-decode's memory on a 4 GB WAV (16-bit mono; a sparse file: silence, then a picture
# two seconds before its end), with classic and with robust, at 12000 and 48000 samples a
# second: the largest resident size of each run, its time, and how far its picture is from
# the one the picture alone gives.
# usage: tests/bench/decode_memory.sh BUILD_DIR [RATES] (a release build; RATES "12000 48000")
# Measures only; nothing here is asserted as a test. Each robust run takes minutes of one
# core: run it with nice on a shared machine.
set -euo pipefail
build=$1
rates=${2:-12000 48000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -c "
print('P2 64 48 255')
for y in range(48): print(' '.join(str((x // 8 * 36 + y * 2) % 256) for x in range(64)))" >"$work/test.pgm"
data_bytes=4294966000 # the most a WAV's 32-bit sizes allow, in whole samples
for rate in $rates; do
    "$build/apps/qv8-encode" --rate "$rate" "$work/test.pgm" "$work/picture.voc"
    sox -D "$work/picture.voc" -t raw -e signed -b 16 "$work/picture.raw"
    python3 - "$work/big.wav" "$rate" "$data_bytes" <<'EOF'
import struct, sys
path, rate, data = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(path, "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + data) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, rate, 2 * rate, 2, 16) + b"data" +
            struct.pack("<I", data))
    f.truncate(44 + data)
EOF
    picture_bytes=$(stat -c %s "$work/picture.raw")
    dd if="$work/picture.raw" of="$work/big.wav" bs=1M conv=notrunc oflag=seek_bytes \
        seek=$((44 + data_bytes - picture_bytes - 2 * rate)) status=none
    sox -D "$work/picture.voc" "$work/alone.wav"
    for demod in classic robust; do
        /usr/bin/time -f "%M %e %U" -o "$work/time.txt" \
            "$build/apps/qv8-decode" --demod "$demod" "$work/big.wav" "$work/big.png" 2>/dev/null
        read -r rss seconds user <"$work/time.txt"
        "$build/apps/qv8-decode" --demod "$demod" "$work/alone.wav" "$work/alone.png" 2>/dev/null
        same=$(compare -metric AE -fuzz 4% "$work/big.png" "$work/alone.png" null: 2>&1 || true)
        echo "$rate Hz $demod: $((rss / 1024)) MB resident at most, ${seconds} s (${user} s user);" \
            "${same%% *} pixels differ from the picture alone by more than two levels"
    done
done
