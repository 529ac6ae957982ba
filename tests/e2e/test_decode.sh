# Decoding with the installed program and tools. F2 decodes the TEMP.VOC in the working
# folder (no BLASTER here, so nothing is recorded over it: the message stays until a key,
# then the file is decoded); a missing TEMP.VOC is reported and "Display Complete" still
# follows. Then qv8-encode and qv8-decode: help,
# bad input, every picture format giving the same signal, PNG and PCX output, --demod
# (robust without a lock falls back on classic), --vis.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
prepare_folder
unset BLASTER

# A 64 x 48 plain PGM: eight gray bars above, a checkerboard of 8 x 8 squares below.
make_pgm() {
    echo "P2 64 48 255"
    for ((y = 0; y < 48; y++)); do
        row=""
        for ((x = 0; x < 64; x++)); do
            if ((y < 24)); then v=$((x / 8 * 255 / 7)); else v=$(((x / 8 + y / 8) % 2 * 255)); fi
            row="$row $v"
        done
        echo "$row"
    done
}
make_pgm >test.pgm
"$ENCODE" test.pgm TEMP.VOC || fail "qv8-encode failed"
cp TEMP.VOC sent.voc

# F2: the card message, kept until a key (the window still blank); then the picture, the
# captions and "Display Complete".
run_qv8 "SPACE F2 WAIT:1500 SNAP:decode_f2_blaster.png ENTER WAIT:1500 SNAP:decode_f2.png F10" f2.log
cmp -s TEMP.VOC sent.voc || fail "F2 changed TEMP.VOC"
golden_compare decode_f2_blaster.png decode_f2_blaster
golden_compare decode_f2.png decode_f2

# Parameters changed first (contrast at its limit of 17, black up to 1600) give another
# picture; the read-outs show the limits.
run_qv8 "SPACE ALT+F5 ALT+F5 ALT+F5 ALT+F5 ALT+F5 ALT+F5 ALT+F3 ALT+F3 ALT+F3 F2 ENTER WAIT:1500
         SNAP:decode_f2_params.png F10" params.log
golden_compare decode_f2_params.png decode_f2_params

# No TEMP.VOC: "Can't find file" in the picture window, and the program goes on.
mv TEMP.VOC kept.voc
run_qv8 "SPACE F2 ENTER WAIT:1000 SNAP:decode_f2_missing.png F10" missing.log
golden_compare decode_f2_missing.png decode_f2_missing
mv kept.voc TEMP.VOC

# The tools: help and version, bad input on stderr with a non-zero status.
for tool in "$ENCODE" "$DECODE"; do
    "$tool" --help | grep -q '^usage:' || fail "$tool --help"
    "$tool" --version | grep -q '^qv8-' || fail "$tool --version"
done
expect_failure() { # MESSAGE-PART COMMAND...
    local part=$1
    shift
    if "$@" >out.txt 2>err.txt; then fail "'$*' succeeded"; fi
    grep -q -- "$part" err.txt || fail "'$*' said: $(cat err.txt)"
}
expect_failure "cannot open" "$ENCODE" missing.pgm out.voc
printf 'hello' >junk.bin
expect_failure "not a PNG, PCX or PGM" "$ENCODE" junk.bin out.voc
expect_failure "too large" "$ENCODE" /dev/zero out.voc
expect_failure "--rate" "$ENCODE" --rate 12 test.pgm out.voc
expect_failure "needed" "$ENCODE" test.pgm
expect_failure "must end in .voc" "$ENCODE" test.pgm out.wav
expect_failure "missing.voc: No such file or directory" "$DECODE" missing.voc out.png
expect_failure "not a sound file" "$DECODE" junk.bin out.png
expect_failure ".png or .pcx" "$DECODE" TEMP.VOC out.gif
expect_failure "--contrast" "$DECODE" --contrast 40 TEMP.VOC out.png

# The same picture as PNG and as PCX makes the same signal.
convert test.pgm test.png
convert test.pgm -type Palette test.pcx
"$ENCODE" test.png png.voc && cmp -s png.voc TEMP.VOC || fail "PNG input gives another signal"
"$ENCODE" test.pcx pcx.voc && cmp -s pcx.voc TEMP.VOC || fail "PCX input gives another signal"
# A 1-bit PCX made by hand (16 x 2: white then black, black then white) and the same PGM.
{
    printf '\x0a\x05\x01\x01\0\0\0\0\x0f\0\x01\0'
    head -c 53 /dev/zero
    printf '\x01\x02\0'
    head -c 60 /dev/zero
    printf '\xc1\xff\x00\x00\xc1\xff'
} >mono.pcx
printf 'P2 16 2 1\n1 1 1 1 1 1 1 1 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1\n' >mono.pgm
"$ENCODE" mono.pcx mono_pcx.voc && "$ENCODE" mono.pgm mono_pgm.voc && cmp -s mono_pcx.voc mono_pgm.voc \
    || fail "a 1-bit PCX gives another signal than the same PGM"

# qv8-decode writes what F2 shows in the picture window, as PNG and as PCX.
"$DECODE" TEMP.VOC window.png || fail "qv8-decode to PNG failed"
cmp -s <(as_ppm window.png) <(window_ppm decode_f2.png) \
    || fail "qv8-decode's picture differs from the one F2 shows"
"$DECODE" TEMP.VOC window.pcx || fail "qv8-decode to PCX failed"
[ "$(identify -format '%wx%h' window.pcx)" = 257x257 ] || fail "window.pcx is not 257 x 257"
cmp -s <(as_ppm window.png) <(as_ppm window.pcx) || fail "the PCX picture differs from the PNG one"
# A file name with a backslash (a folder separator in DOS names) decodes all the same.
cp TEMP.VOC 'a\b.voc'
"$DECODE" 'a\b.voc' slash.png && cmp -s slash.png window.png \
    || fail "qv8-decode of a name with a backslash differs"

# --demod robust: the same window size, PNG and PCX alike; bad choices and soundless
# files are refused.
"$DECODE" --demod robust TEMP.VOC robust.png && "$DECODE" --demod robust TEMP.VOC robust.pcx \
    || fail "qv8-decode --demod robust failed"
[ "$(identify -format '%wx%h' robust.png)" = 257x257 ] || fail "robust.png is not 257 x 257"
cmp -s <(as_ppm robust.png) <(as_ppm robust.pcx) || fail "the robust PCX differs from the PNG"
# Its PNG says what it measured in text chunks; classic's carries none.
text=$(identify -verbose robust.png | sed 's/^ *//')
for field in 'Software: qv8-decode [0-9.]+' 'Decoder: robust' 'SNR: [0-9]+\.[0-9] dB' \
    'Frequency Offset: [-+][0-9]+\.[0-9] Hz' 'Clock Error: [-+][0-9]+ ppm' 'Calibration Header: no'; do
    grep -Eq "^$field\$" <<<"$text" || fail "robust.png: its text has no '$field': $text"
done
[[ "$(identify -verbose window.png)" != *tEXt* ]] || fail "classic's PNG carries text"
"$DECODE" --demod classic TEMP.VOC classic.png && cmp -s classic.png window.png \
    || fail "--demod classic differs from the default"
expect_failure "--demod needs" "$DECODE" --demod fast TEMP.VOC out.png
{ head -c 26 TEMP.VOC; printf '\0'; } >silent.voc
expect_failure "no sound" "$DECODE" --demod robust silent.voc out.png
"$ENCODE" --rate 4000 test.pgm slow4000.voc
expect_failure "takes 6100 to" "$DECODE" --demod robust slow4000.voc out.png
# Ten lines are no picture's run of syncs: robust says so and writes classic's picture.
sox TEMP.VOC few_lines.wav trim 0 0.7
"$DECODE" --demod robust few_lines.wav few_robust.png 2>few.err \
    || fail "robust without a lock failed: $(cat few.err)"
grep -q "few_lines.wav: the robust demodulator found no line syncs; decoded with classic" few.err \
    || fail "robust without a lock said: $(cat few.err)"
"$DECODE" few_lines.wav few_classic.png && cmp -s few_robust.png few_classic.png \
    || fail "robust without a lock did not write classic's picture"

# Other sound files and pipes give the picture of the VOC: the same at the VOC's own rate,
# within the decoder's rate effects at other rates: line lengths in whole samples move
# the checkerboard's edges by a column (at most 2% of pixels more than two levels apart).
within_two_levels() { # A.png B.png
    local differ
    differ=$(compare -metric AE -fuzz 4% "$1" "$2" null: 2>&1) || true
    [ "${differ%% *}" -le 1321 ] || fail "$2: $differ pixels differ from $1 by more than two levels"
}
sox TEMP.VOC -b 16 same_rate.wav && "$DECODE" same_rate.wav same_rate.png
cmp -s same_rate.png window.png || fail "a 16-bit WAV at 12048 Hz decodes otherwise"
sox TEMP.VOC same_rate.flac && "$DECODE" same_rate.flac flac.png
cmp -s flac.png window.png || fail "a FLAC file decodes otherwise"
sox TEMP.VOC -t raw -e unsigned -b 8 - | "$DECODE" --raw u8 --rate 12048 - u8.png
cmp -s u8.png window.png || fail "raw u8 on standard input decodes otherwise"
sox TEMP.VOC -t raw -e signed -b 16 - | "$DECODE" --raw s16le --rate 12048 - s16.png
cmp -s s16.png window.png || fail "raw s16le on standard input decodes otherwise"
sox TEMP.VOC -t wav - 2>/dev/null | "$DECODE" - piped.png
cmp -s piped.png window.png || fail "a WAV stream on standard input decodes otherwise"
for rate in 12000 44100 48000; do
    sox TEMP.VOC -b 16 -r $rate at_$rate.wav && "$DECODE" at_$rate.wav at_$rate.png \
        || fail "a WAV at $rate Hz did not decode"
    within_two_levels window.png at_$rate.png
done
expect_failure "--raw and --rate" "$DECODE" --raw u8 - out.png
expect_failure "--raw needs" "$DECODE" --raw s8 --rate 8000 - out.png
expect_failure "standard input only" "$DECODE" --raw u8 --rate 8000 same_rate.wav out.png

# --vis adds the 910 ms leader: 10964 samples at 12048 Hz. --rate 8000 is a type-1 block.
"$ENCODE" --vis test.pgm vis.voc
[ $(($(stat -c %s vis.voc) - $(stat -c %s TEMP.VOC))) -eq 10964 ] || fail "--vis did not add 910 ms"
"$ENCODE" --rate 8000 test.pgm slow.voc
[ "$(od -An -tu1 -j26 -N1 slow.voc | tr -d ' ')" = 1 ] || fail "8000 Hz is not a type-1 block"
[ "$(soxi -r slow.voc)" = 8000 ] || fail "sox reads slow.voc at $(soxi -r slow.voc) Hz"
# Below 9000 samples a second classic misreads the tones and says so, pointing at robust,
# which says its own range in --help.
"$DECODE" slow.voc slow.png 2>slow.err && grep -q "misreads the tones.*--demod robust" slow.err \
    || fail "no warning for classic at 8000 Hz: $(cat slow.err)"
"$DECODE" TEMP.VOC same.png 2>same.err && [ ! -s same.err ] || fail "a warning at 12048 Hz: $(cat same.err)"
# So does robust when it falls back on classic at such a rate.
sox slow.voc few_slow.wav trim 0 0.7
"$DECODE" --demod robust few_slow.wav few_slow.png 2>few_slow.err \
    && grep -q "decoded with classic" few_slow.err && grep -q "misreads the tones" few_slow.err \
    || fail "robust falling back at 8000 Hz said: $(cat few_slow.err)"
"$DECODE" --help | grep -q "6100 to 1000000" || fail "--help does not give robust's rates"
[ "$(soxi -r TEMP.VOC)" = 12048 ] || fail "sox reads TEMP.VOC at $(soxi -r TEMP.VOC) Hz"
echo "test_decode: ok"
