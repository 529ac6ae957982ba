# Receiving through SDL's disk audio driver: F2 records the signal qv8-encode made until
# Esc, then decodes it. TEMP.VOC holds the input bytes in order from the first (then the
# silence the driver gives after its file ends), sox reads it, and the picture matches.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
source "$QV8_SOURCE/tests/e2e/sound_lib.sh"
prepare_folder
make_signal

# The disk driver reads 512 samples every 5 ms: the 8-second signal is in after a second.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN=signal.raw SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=5 \
QV_KEYS="SPACE F2 WAIT:300 SNAP:recording.png WAIT:2500 ESC WAIT:8000 SNAP:received.png F10" \
    "$QV8" </dev/null >run.out 2>&1 || fail "qv8 failed: $(cat run.out)"

[ -f TEMP.VOC ] || fail "no TEMP.VOC"
count=$(check_recording TEMP.VOC)
input=$(stat -c %s signal.raw)
[ "$count" -ge "$input" ] || fail "TEMP.VOC has $count samples, fewer than the $input given"
cmp -n "$input" <(recorded_samples TEMP.VOC) signal.raw || fail "TEMP.VOC does not start with the input samples"
rest=$(recorded_samples TEMP.VOC | tail -c +$((input + 1)) | tr -d '\200' | wc -c)
[ "$rest" -eq 0 ] || fail "after the input TEMP.VOC holds $rest samples that are not silence"
rate=$(soxi -r TEMP.VOC) # 1000000 / 83
[ "${rate%.*}" = 12048 ] || fail "sox reads the rate as $rate"
read_by_sox=$(sox TEMP.VOC -n stat 2>&1 | awk '/^Samples read/ {print $3}')
[ "$read_by_sox" = "$count" ] || fail "sox reads $read_by_sox samples, not $count"

# The screen while recording and after it: "Display Complete" and the picture decoded
# from the recording.
convert recording.png -crop 638x81+1+398 +repage -strip status.png
golden_compare status.png sound_recording_status
convert received.png -crop 638x81+1+398 +repage -strip status.png
golden_compare status.png sound_received_status
"$DECODE" signal.voc sent.png || fail "qv8-decode failed on the signal"
cmp -s <(window_ppm received.png) <(as_ppm sent.png) \
    || fail "the received picture differs from the decoded signal"
echo "test_sound_record: ok"
