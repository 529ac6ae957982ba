# qv8-monitor on files and pipes: every picture found and saved as the decoder paints it,
# one line per picture on stdout, names that never overwrite, --exec beside listening,
# SIGTERM mid-picture, and bad input with its exit status.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
MONITOR="$QV8_PREFIX/bin/qv8-monitor"

within_two_levels() { # A.png B.png
    local differ
    differ=$(compare -metric AE -fuzz 4% "$1" "$2" null: 2>&1) || true
    [ "${differ%% *}" -le 132 ] || fail "$2: $differ pixels differ from $1 by more than two levels"
}

# The recording: 1.3 s of silence, a picture, 2 s, the picture with its header (0.91 s),
# 1 s. Pictures start at 1.300 s and 1.3 + 8 + 2 + 0.91 = 12.210 s.
python3 -c "
print('P2 64 48 255')
for y in range(48): print(' '.join(str((x // 8 * 36 + y * 2) % 256) for x in range(64)))" >test.pgm
"$ENCODE" test.pgm plain.voc && "$ENCODE" --vis test.pgm vis.voc
# sox without dither (-D): dither would turn the silence into noise.
sox -D -n -r 12048 -b 8 -e unsigned -c 1 gap1.voc trim 0 1.3
sox -D -n -r 12048 -b 8 -e unsigned -c 1 gap2.voc trim 0 2
sox -D gap1.voc plain.voc gap2.voc vis.voc gap1.voc -b 16 band.wav
# What the decoder paints for each picture's audio cut 50 ms before its first sync.
sox -D band.wav first.wav trim 1.25 8.05 && "$DECODE" first.wav cut1.png
sox -D band.wav second.wav trim 12.16 8.05 && "$DECODE" second.wav cut2.png
first_line_on_top cut1.png first.png && first_line_on_top cut2.png second.png

"$MONITOR" --help | grep -q '^usage:' || fail "--help"
"$MONITOR" --version | grep -q '^qv8-monitor ' || fail "--version"

# A file: two pictures, their starts, 120 lines each, the paths written.
"$MONITOR" --out pics band.wav >found.tsv 2>log.txt || fail "the monitor failed: $(cat log.txt)"
[ "$(wc -l <found.tsv)" = 2 ] || fail "found: $(cat found.tsv)"
expect_line() { # FILE N START-PATTERN PATH
    local line
    line=$(sed -n "$2p" "$1")
    [[ "$line" =~ ^$3[0-9]$'\t'120$'\t'([^$'\t']*)$'\t'classic(($'\t'[^$'\t']+){4})$ ]] ||
        fail "line $2 of $1: '$line'"
    [ "${BASH_REMATCH[1]}" = "$4" ] || fail "line $2 of $1 names ${BASH_REMATCH[1]}, not $4"
    [ -f "$4" ] || fail "$4 was not written"
}
expect_line found.tsv 1 '1\.30' "$PWD/pics/band-000001.30$(sed -n '1s/^1\.30\(.\).*/\1/p' found.tsv).png"
expect_line found.tsv 2 '12\.21' "$PWD/pics/band-000012.21$(sed -n '2s/^12\.21\(.\).*/\1/p' found.tsv).png"
grep -q "saved band-000001.30" log.txt || fail "no log line for the first picture: $(cat log.txt)"
first=$(cut -f3 found.tsv | head -1)
[ "$(identify -format '%wx%h %[type]' "$first")" = "257x257 Grayscale" ] || identify "$first"
within_two_levels first.png "$first"
# The picture's text chunks: where in the input it started, by what it was decoded, its
# lines, and what the list says was measured, with units.
text=$(identify -verbose "$first" | sed 's/^ *//')
grep -Eq '^Software: qv8-monitor [0-9.]+$' <<<"$text" || fail "$first: no software: $text"
IFS=$'\t' read -r start _ _ _ snr offset clock header < <(head -1 found.tsv)
for field in "Start: $start s" 'Decoder: classic' 'Lines: 120' "SNR: $snr dB" \
    "Frequency Offset: $offset Hz" "Clock Error: $clock ppm" "Calibration Header: $header"; do
    grep -Fxq "$field" <<<"$text" || fail "$first: its text has no '$field': $text"
done
# After the header the cut falls in a tone: where it falls decides which half-cycles the
# decoder pairs into full cycles, which moves levels a little (not the picture's shape).
error=$( (compare -metric MAE second.png "$(cut -f3 found.tsv | tail -1)" null: 2>&1 || true) |
    sed 's/.*(\(.*\))/\1/')
awk -v e="$error" 'BEGIN { exit !(e < 0.03) }' || fail "the second picture differs (MAE $error)"

# 240 lines with no gap: a picture ends after the window's 128 line positions and the
# next begins at once. The first holds its first line (white) on top and its last (gray,
# the second picture's first lines) at the bottom, nothing wrapped.
python3 -c "
print('P2 64 120 255')
for y in range(120): print(' '.join(['255' if y < 4 else '0'] * 64))" >white_top.pgm
python3 -c "
print('P2 64 120 255')
for y in range(120): print(' '.join(['128'] * 64))" >gray.pgm
"$ENCODE" white_top.pgm white_top.voc && "$ENCODE" gray.pgm gray.voc
sox -D gap1.voc white_top.voc gray.voc gap1.voc -b 16 long.wav
"$MONITOR" --quiet --out long long.wav >long.tsv
[ "$(cut -f2 long.tsv | tr '\n' ' ')" = "128 112 " ] || fail "240 lines: $(cat long.tsv)"
full=$(cut -f3 long.tsv | head -1)
row_mean() { convert "$1" -crop "257x1+0+$2" +repage -format '%[fx:int(255*mean)]' info:; } # PNG ROW
[ "$(row_mean "$full" 0)" -gt 200 ] || fail "128 lines: the first line is not on top"
gray_row=$(row_mean "$full" 254)
[ "$gray_row" -gt 90 ] && [ "$gray_row" -lt 170 ] || fail "128 lines: the last line is not at the bottom ($gray_row)"

# Again into the same folder: new names, nothing overwritten.
"$MONITOR" --quiet --out pics band.wav >again.tsv 2>quiet.txt
[ ! -s quiet.txt ] || fail "--quiet wrote: $(cat quiet.txt)"
cut -f3 again.tsv | grep -q -- '-2\.png$' || fail "no -2 name on a clash: $(cat again.tsv)"
[ "$(ls pics | wc -l)" = 4 ] || fail "pics holds $(ls pics)"

# Pipes: WAV and FLAC streams and raw u8 / s16le give the same pictures under the stem stdin.
sox -D band.wav -t wav - 2>/dev/null | "$MONITOR" --quiet --out piped - >piped.tsv
sox -D band.wav -t flac - 2>/dev/null | "$MONITOR" --quiet --out flac - >flac.tsv
sox -D band.wav -t raw -e unsigned -b 8 - | "$MONITOR" --quiet --out u8 --raw u8 --rate 12048 - >u8.tsv
sox -D band.wav -t raw -e signed -b 16 - | "$MONITOR" --quiet --out s16 --raw s16le --rate 12048 - >s16.tsv
for run in piped flac u8 s16; do
    [ "$(cut -f1,2 $run.tsv)" = "$(cut -f1,2 found.tsv)" ] || fail "$run: $(cat $run.tsv)"
    cmp -s "$(cut -f3 $run.tsv | head -1)" "$first" || fail "$run: another picture"
    cut -f3 $run.tsv | grep -q "/$run/stdin-000001.30" || fail "$run: names $(cat $run.tsv)"
done
# PCX as the receiver saves it.
"$MONITOR" --quiet --format pcx --out pcx band.wav >pcx.tsv
[ "$(identify -format '%wx%h' "$(cut -f3 pcx.tsv | head -1)")" = 257x257 ] || fail "PCX: $(cat pcx.tsv)"

# The robust demodulator: the same pictures found, its picture of each with the first line
# on top as well.
"$MONITOR" --quiet --demod robust --out robust band.wav >robust.tsv
[ "$(cut -f1,2 robust.tsv)" = "$(cut -f1,2 found.tsv)" ] || fail "--demod robust: $(cat robust.tsv)"
# It paints both (no fallback to classic) and measures each: a number for the SNR, the
# header before the second.
[ "$(cut -f4 robust.tsv | tr '\n' ' ')" = "robust robust " ] || fail "decoders: $(cat robust.tsv)"
cut -f5 robust.tsv | grep -qvE '^[0-9]+\.[0-9]$' && fail "SNR: $(cat robust.tsv)"
[ "$(cut -f8 robust.tsv | tail -1)" = yes ] || fail "no header seen: $(cat robust.tsv)"
"$DECODE" --demod robust first.wav robust_cut1.png && first_line_on_top robust_cut1.png robust_first.png
within_two_levels robust_first.png "$(cut -f3 robust.tsv | head -1)"

# --exec runs beside listening: a program that records its argument, one that fails, and
# one that hangs (listening goes on and both pictures are saved).
printf '#!/bin/sh\necho "$1" >>"%s/exec.txt"\n' "$PWD" >record.sh
printf '#!/bin/sh\necho $$ >>"%s/hung.txt"\nexec sleep 60\n' "$PWD" >hang.sh
chmod +x record.sh hang.sh
"$MONITOR" --out exec --exec "$PWD/record.sh" band.wav >exec.tsv 2>/dev/null
wait_for "--exec to record both pictures" has_lines exec.txt 2
[ "$(cat exec.txt)" = "$(cut -f3 exec.tsv)" ] || fail "--exec got $(cat exec.txt)"
"$MONITOR" --out fails --exec false band.wav >fails.tsv 2>fails.txt || fail "a failing --exec stopped the monitor"
[ "$(wc -l <fails.tsv)" = 2 ] || fail "with a failing --exec: $(cat fails.tsv)"
grep -q "failed with status 1" fails.txt || fail "the failing --exec was not reported: $(cat fails.txt)"
"$MONITOR" --out hangs --exec "$PWD/hang.sh" band.wav >hangs.tsv 2>/dev/null
wait_for "the hanging --exec programs" has_lines hung.txt 2
kill $(cat hung.txt) 2>/dev/null || true
[ "$(wc -l <hangs.tsv)" = 2 ] || fail "with a hanging --exec: $(cat hangs.tsv)"

# A stream that ends mid-picture: the lines received are saved (50 of 120 here).
sox -D plain.voc -t raw - trim 0 $((50 * 12048 / 15))s | cat <(head -c 6000 /dev/zero | tr '\0' '\200') - \
    | "$MONITOR" --quiet --out cut --raw u8 --rate 12048 - >cut.tsv
[[ "$(cut -f2 cut.tsv)" =~ ^(49|50)$ ]] || fail "a stream cut at 50 lines: $(cat cut.tsv)"
# A truncated WAV and a damaged VOC: decoded up to the damage; the VOC's damage reported.
head -c 300000 band.wav >truncated.wav
"$MONITOR" --quiet --out truncated truncated.wav >truncated.tsv || true
[ "$(wc -l <truncated.tsv)" = 1 ] || fail "truncated WAV: $(cat truncated.tsv)"
sox -D band.wav -b 8 -e unsigned band.voc && head -c 100000 band.voc >damaged.voc
if "$MONITOR" --out damaged damaged.voc >damaged.tsv 2>damaged.txt; then fail "a damaged VOC passed"; fi
[ "$(wc -l <damaged.tsv)" = 1 ] || fail "damaged VOC: $(cat damaged.tsv)"
grep -q "read up to there" damaged.txt || fail "damaged VOC: $(cat damaged.txt)"

# SIGTERM or SIGHUP mid-picture: the picture is finished and saved, and the exit status is 0.
mkfifo feed
sox -D band.wav -t raw -e unsigned -b 8 - >band.u8
for signal in TERM HUP; do
    "$MONITOR" --out $signal --raw u8 --rate 12048 - <feed >$signal.tsv 2>$signal.txt &
    monitor=$!
    exec 3>feed
    head -c $((12048 * 4)) band.u8 >&3
    wait_for "the picture to be received" grep -q "receiving a picture" $signal.txt
    kill -$signal $monitor
    tail -c +$((12048 * 4 + 1)) band.u8 | head -c $((12048 * 8)) >&3 || true
    exec 3>&-
    wait $monitor || fail "the monitor ended with $? after SIG$signal"
    [ "$(cut -f1,2 $signal.tsv)" = "$(head -1 found.tsv | cut -f1,2)" ] || fail "after SIG$signal: $(cat $signal.tsv)"
done

# Bad usage: 2; an input or output folder that cannot be used: 1.
expect_status 2 "unknown option" "$MONITOR" --bogus band.wav
expect_status 2 "--raw and --rate" "$MONITOR" --raw u8 -
expect_status 2 "--format needs" "$MONITOR" --format gif band.wav
expect_status 2 "--demod needs" "$MONITOR" --demod fast band.wav
expect_status 1 "robust demodulator takes" "$MONITOR" --demod robust --raw u8 --rate 4000 - </dev/null
expect_status 2 "one input" "$MONITOR" band.wav band.wav
expect_status 2 "no-such-program-qv8: not found on PATH" "$MONITOR" --exec no-such-program-qv8 band.wav
expect_status 1 "missing.wav: No such file or directory" "$MONITOR" --out pics missing.wav
printf 'hello' >junk.bin
expect_status 1 "not a sound file" "$MONITOR" --out pics junk.bin
expect_status 1 "cannot write pictures" "$MONITOR" --out band.wav/pics band.wav
echo "test_monitor: ok"
