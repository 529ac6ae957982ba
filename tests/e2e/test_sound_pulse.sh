# Receiving through a real sound server: a PulseAudio of the test's own with a null sink
# at a fixed rate, its monitor the default source; paplay sends a qv8-encode signal into
# the sink while qv8 records, and the decoded picture matches the one sent.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
source "$QV8_SOURCE/tests/e2e/sound_lib.sh"

skip() { echo "test_sound_pulse: skipped: $*"; exit 0; }
command -v pulseaudio >/dev/null && command -v paplay >/dev/null && command -v pactl >/dev/null \
    || skip "pulseaudio or its tools are not installed"

prepare_folder
make_signal
export XDG_RUNTIME_DIR="$PWD/runtime" PULSE_RUNTIME_PATH="$PWD/runtime/pulse" HOME="$PWD"
mkdir -p "$PULSE_RUNTIME_PATH"
chmod 700 "$XDG_RUNTIME_DIR"
cat >server.pa <<'PA'
load-module module-native-protocol-unix
load-module module-null-sink sink_name=air rate=48000 channels=1 format=s16le
set-default-sink air
set-default-source air.monitor
PA
pulseaudio -n -F server.pa --daemonize=no --exit-idle-time=-1 --disallow-exit=yes \
    --use-pid-file=no --system=no >pulse.log 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || skip "PulseAudio did not start: $(tail -n 3 pulse.log)"

# libpulse keeps a few small blocks of its own until the process ends; the sanitizer
# build must not count them as qv8's.
export LSAN_OPTIONS="suppressions=$QV8_SOURCE/tests/lsan.supp"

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
echo "test_sound_pulse: ok"
