# A recording killed with SIGKILL leaves a valid TEMP.VOC: its header is brought up to
# date several times a second, so all but the last moments decode as they were sent.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
source "$QV8_SOURCE/tests/e2e/sound_lib.sh"
prepare_folder
make_signal

# The disk driver delivers in real time here.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN=signal.raw SDL_DISKAUDIOFILE=/dev/null \
QV_KEYS="SPACE F2 WAIT:60000 ESC" "$QV8" </dev/null >run.out 2>&1 &
pid=$!
for _ in $(seq 100); do [ -f TEMP.VOC ] && break; sleep 0.1; done
[ -f TEMP.VOC ] || { kill -9 $pid; fail "the recording did not start: $(cat run.out)"; }
sleep 5
kill -9 $pid
wait $pid 2>/dev/null || true

count=$(check_recording TEMP.VOC)
[ "$count" -ge $((4 * 12048)) ] || fail "after 5 seconds TEMP.VOC holds only $count samples"
cmp -n "$count" <(recorded_samples TEMP.VOC) signal.raw || fail "the samples kept are not the input's"

# Four seconds are 60 lines, 120 rows of the picture window.
"$DECODE" TEMP.VOC killed.png || fail "qv8-decode cannot read the killed recording"
"$DECODE" signal.voc sent.png || fail "qv8-decode failed on the signal"
cmp -s <(as_ppm killed.png -crop 257x120+0+0 +repage) <(as_ppm sent.png -crop 257x120+0+0 +repage) \
    || fail "the first four seconds of the killed recording decode differently"
echo "test_sound_kill: ok"
