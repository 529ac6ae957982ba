# Ten minutes of input through SDL's disk audio driver (delivered faster than real time)
# reach TEMP.VOC without a sample lost or repeated.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
source "$QV8_SOURCE/tests/e2e/sound_lib.sh"
prepare_folder

samples=$((600 * 12048))
head -c "$samples" /dev/urandom >long.raw
# 512 samples a millisecond: the input is in after about 15 s (30 s are allowed). Esc
# stops the recording; a second Esc, once the recorder has gone, stops the decoding.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN=long.raw SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=1 \
QV_KEYS="SPACE F2 WAIT:30000 ESC WAIT:2000 ESC F10" "$QV8" </dev/null >run.out 2>&1 \
    || fail "qv8 failed: $(cat run.out)"

count=$(check_recording TEMP.VOC)
[ "$count" -ge "$samples" ] || fail "TEMP.VOC holds $count samples of $samples"
cmp -n "$samples" <(recorded_samples TEMP.VOC) long.raw || fail "TEMP.VOC differs from the input"
rest=$(recorded_samples TEMP.VOC | tail -c +$((samples + 1)) | tr -d '\200' | wc -c)
[ "$rest" -eq 0 ] || fail "after the input TEMP.VOC holds $rest samples that are not silence"
echo "test_sound_long: ok"
