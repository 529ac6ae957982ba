# Receiving through a real sound server: a PulseAudio of the test's own with a null sink
# at a fixed rate, its monitor the default source; paplay sends a qv8-encode signal into
# the sink while qv8 records, and the decoded picture matches the one sent. Sending
# through it: F4 with a pause is heard to its end.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
source "$QV8_SOURCE/tests/e2e/sound_lib.sh"

skip() { echo "test_sound_pulse: skipped: $*"; exit 0; }
command -v pulseaudio >/dev/null && command -v paplay >/dev/null && command -v pactl >/dev/null \
    && command -v parec >/dev/null || skip "pulseaudio or its tools are not installed"

prepare_folder
make_signal
start_pulse
listener=
trap 'kill $pulse_server $listener 2>/dev/null || true' EXIT

# qv8 records for 12 s; the signal starts a second in.
SDL_AUDIODRIVER=pulseaudio QV_KEYS="SPACE F2 WAIT:12000 ESC WAIT:8000 SNAP:received.png F10" \
    "$QV8" </dev/null >run.out 2>&1 &
qv8=$!
sleep 2
paplay signal.voc || fail "paplay cannot play signal.voc"
wait $qv8 || fail "qv8 failed: $(cat run.out)"

count=$(check_recording TEMP.VOC)
[ "$count" -ge $((9 * 12048)) ] || fail "TEMP.VOC holds only $count samples"
"$DECODE" signal.voc sent.png || fail "qv8-decode failed on the signal"
# Resampled twice on the way, the picture differs a little in its levels, not in its shape.
convert received.png -crop 257x257+343+101 +repage window.png
error=$( (compare -metric MAE window.png sent.png null: 2>&1 || true) | sed 's/.*(\(.*\))/\1/')
awk -v e="$error" 'BEGIN { exit !(e < 0.05) }' || fail "the received picture differs from the one sent (MAE $error)"

# F4, paused for three seconds in the middle: the sound server still holds the last samples
# when the queue runs empty, and the device must not close before they are heard.
cp signal.voc TEMP.VOC
parec --device=air.monitor --format=u8 --rate=12048 --channels=1 >heard.raw &
listener=$!
listening() { pactl list short source-outputs | grep -q .; }
wait_for "parec to listen" listening
SDL_AUDIODRIVER=pulseaudio QV_KEYS="SPACE F4 WAIT:5000 SPACE WAIT:3000 SPACE WAIT:9000 F10" \
    "$QV8" </dev/null >run.out 2>&1 || fail "qv8 failed: $(cat run.out)"
# what the server held at the close has reached the listener once a second more has come
closed_at=$(stat -c %s heard.raw)
a_second_more() { [ "$(stat -c %s heard.raw)" -ge $((closed_at + 12048)) ]; }
wait_for "a second more from parec" a_second_more
kill $listener
listener=
python3 "$QV8_SOURCE/tests/e2e/heard_end.py" heard.raw signal.raw \
    || fail "the end of a paused send was not heard"
echo "test_sound_pulse: ok"
