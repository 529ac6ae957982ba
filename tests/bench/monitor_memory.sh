#!/bin/bash
# qv8-monitor's memory over long input: the synthetic band recording (pictures among
# distractors) generated and fed through a pipe at full speed for 1 hour and for HOURS
# (24), printing the largest resident size of each run and the speed.
# usage: tests/bench/monitor_memory.sh BUILD_DIR [HOURS]
set -euo pipefail
build=$1
hours=${2:-24}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for h in 1 "$hours"; do
    start=$(date +%s.%N)
    "$build/tests/band_recording" /dev/stdout "$work/truth.tsv" $((h * 60)) 7 |
        /usr/bin/time -f "%M %U %S" -o "$work/time.txt" \
            "$build/apps/qv8-monitor" --quiet --raw u8 --rate 12048 --out "$work/pics" - >"$work/found.tsv"
    read -r rss user sys <"$work/time.txt"
    echo "$h h: $(wc -l <"$work/truth.tsv") pictures sent, $(wc -l <"$work/found.tsv") found," \
        "max RSS $((rss / 1024)) MiB, monitor CPU $(echo "$user + $sys" | bc) s" \
        "($(echo "$h * 3600 / ($user + $sys)" | bc)x real time), wall $(echo "$(date +%s.%N) - $start" | bc) s"
    rm -rf "$work/pics"
done
