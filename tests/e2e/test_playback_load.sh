# F4 through a real sound server on a loaded machine (stress --cpu 4): five sends of the
# same picture, each received whole by qv8-monitor listening to the sink's monitor. A
# playback that runs dry leaves silent gaps, which split a picture into pieces.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
source "$QV8_SOURCE/tests/e2e/sound_lib.sh"
MONITOR="$QV8_PREFIX/bin/qv8-monitor"

skip() { echo "test_playback_load: skipped: $*"; exit 0; }
for tool in pulseaudio pactl stress; do
    command -v $tool >/dev/null || skip "$tool is not installed"
done

prepare_folder
make_signal
cp signal.voc TEMP.VOC
"$DECODE" signal.voc decoded.png && first_line_on_top decoded.png sent.png
start_pulse
monitor= load=
trap 'kill $pulse_server $load 2>/dev/null || true; [ -z "$monitor" ] || kill -9 $monitor 2>/dev/null || true' EXIT
export SDL_AUDIODRIVER=pulseaudio

"$MONITOR" --out found >found.tsv 2>found.txt &
monitor=$!
recording() { pactl list short source-outputs | grep -q .; } # the monitor's stream is up
wait_for "the monitor to listen" recording
stress --cpu 4 --timeout 600 >/dev/null 2>&1 &
load=$!

# Each send takes about 8.5 s; the next F4 comes once it has ended (a key during a send
# would be dropped).
keys="SPACE"
for _ in 1 2 3 4 5; do keys="$keys F4 WAIT:12000"; done
QV_KEYS="$keys F10" "$QV8" </dev/null >run.out 2>&1 || fail "qv8 failed: $(cat run.out)"
five_or_more() { [ -f found.tsv ] && [ "$(wc -l <found.tsv)" -ge 5 ]; }
wait_for "five pictures" five_or_more
kill $load
load=
kill -TERM $monitor
wait $monitor || fail "the monitor ended with $? ($(cat found.txt))"
monitor=

[ "$(wc -l <found.tsv)" = 5 ] || fail "5 sends gave $(wc -l <found.tsv) pictures: $(cat found.tsv)"
# Whole: one piece each. The null sink itself drops a little audio when the machine is busy
# (as in test_monitor_pulse), so a few lines may be missing.
for lines in $(cut -f2 found.tsv); do
    [ "$lines" -ge 110 ] || fail "a picture came in pieces: $(cat found.tsv)"
done
# Compared as sent, not aligned: a gap early in a send (the device started on a part-filled
# buffer) loses the picture's first lines and shifts it up, and that must fail.
for name in $(cut -f3 found.tsv); do
    error=$( (compare -metric MAE sent.png "$name" null: 2>&1 || true) | sed 's/.*(\(.*\))/\1/')
    awk -v e="$error" 'BEGIN { exit !(e < 0.08) }' || fail "$name differs from the one sent (MAE $error)"
done
echo "test_playback_load: ok"
