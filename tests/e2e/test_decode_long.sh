# qv8-decode of a recording longer than ten minutes (a picture every 20 seconds, 33 of
# them): classic, fed as the input is read, paints what the same sound gives as a VOC
# file on disk; robust, taking the input in stretches from a pipe, paints the last picture
# in the rows a single picture takes (33 x 120 lines end on the position 120 lines do).
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
prepare_folder

python3 -c "
print('P2 64 48 255')
for y in range(48): print(' '.join(str((x // 8 * 36 + y * 2) % 256) for x in range(64)))" >test.pgm
"$ENCODE" --rate 8000 test.pgm picture.voc
sox -D -n -r 8000 -b 8 -e unsigned -c 1 gap.voc trim 0 11.5
sox -D picture.voc gap.voc unit.wav
sox -D $(for _ in $(seq 33); do echo unit.wav; done) long.wav
[ "$(soxi -D long.wav | cut -d. -f1)" -gt 600 ] || fail "long.wav lasts only $(soxi -D long.wav) s"

"$DECODE" long.wav classic.png 2>classic.err || fail "classic: $(cat classic.err)"
sox -D long.wav -t voc long.voc
"$DECODE" long.voc file.png 2>/dev/null || fail "classic of the VOC file failed"
cmp -s classic.png file.png || fail "classic of the streamed input differs from the VOC file's"

"$DECODE" --demod robust - robust.png <long.wav 2>robust.err || fail "robust: $(cat robust.err)"
[ ! -s robust.err ] || fail "robust said: $(cat robust.err)"
"$DECODE" --demod robust unit.wav unit.png
for window in robust unit; do # line positions 1 to 120
    convert $window.png -crop 257x240+0+2 +repage $window.pgm
done
differ=$(compare -metric AE -fuzz 4% robust.pgm unit.pgm null: 2>&1) || true
[ "${differ%% *}" -le 100 ] || fail "robust's last picture: $differ pixels differ from a single one's"
echo "test_decode_long: ok"
