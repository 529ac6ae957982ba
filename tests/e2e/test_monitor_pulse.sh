# qv8-monitor listening live through a PulseAudio of the test's own (a null sink, its
# monitor the default source): pictures played with gaps are each saved within a second
# of their last line, SIGTERM in the middle of a picture still saves it, and a sound
# input that goes away is reported and taken up again when it is back.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
source "$QV8_SOURCE/tests/e2e/sound_lib.sh"
MONITOR="$QV8_PREFIX/bin/qv8-monitor"

skip() { echo "test_monitor_pulse: skipped: $*"; exit 0; }
command -v pulseaudio >/dev/null && command -v paplay >/dev/null && command -v pactl >/dev/null \
    || skip "pulseaudio or its tools are not installed"

start_pulse
monitor=
trap 'kill $pulse_server 2>/dev/null || true; [ -z "$monitor" ] || kill -9 $monitor 2>/dev/null || true' EXIT
export SDL_AUDIODRIVER=pulseaudio

python3 -c "
print('P2 64 48 255')
for y in range(48): print(' '.join(str((x // 8 * 36 + y * 2) % 256) for x in range(64)))" >test.pgm
"$ENCODE" test.pgm plain.voc && "$ENCODE" --vis test.pgm vis.voc
"$DECODE" plain.voc decoded.png && first_line_on_top decoded.png sent.png

wait_for() { # DESCRIPTION SECONDS COMMAND...
    local what=$1 tenths=$(($2 * 10))
    shift 2
    for _ in $(seq $tenths); do "$@" && return 0; sleep 0.1; done
    fail "waited $((tenths / 10)) s in vain for $what"
}
lines_in() { [ -f "$1" ] && wc -l <"$1" || echo 0; }
more_lines() { [ "$(lines_in "$1")" -gt "$2" ]; } # FILE COUNT
recording() { pactl list short source-outputs | grep -q .; } # the monitor's stream is up

# SDL lists real inputs only, not the monitor sources of sinks: here, none, and it says so.
"$MONITOR" --list-devices >devices.txt 2>devices.err || fail "--list-devices failed"
[ ! -s devices.txt ] && grep -q "PULSE_SOURCE=NAME" devices.err || fail "--list-devices said: $(cat devices.txt devices.err)"

# Two pictures with a gap: each is saved as soon as it has ended (a second is the aim;
# the check allows three, as a loaded machine delays the sound server too). The null sink
# drops some audio when the machine is busy, so a few lines may be missing.
"$MONITOR" --out live >live.tsv 2>live.txt &
monitor=$!
wait_for "the monitor to listen" 10 recording
for signal in plain vis; do
    before=$(lines_in live.tsv)
    paplay $signal.voc || fail "paplay cannot play $signal.voc"
    played=$(date +%s%N)
    wait_for "the $signal picture" 3 more_lines live.tsv "$before"
    echo "$signal: saved $((($(date +%s%N) - played) / 1000000)) ms after paplay ended"
    sleep 0.5 # the gap between the pictures
done
kill -TERM $monitor
wait $monitor || fail "the monitor ended with $? after SIGTERM between pictures"
monitor=
[ "$(wc -l <live.tsv)" = 2 ] || fail "live: $(cat live.tsv) $(cat live.txt)"
for lines in $(cut -f2 live.tsv); do
    [ "$lines" -ge 110 ] && [ "$lines" -le 120 ] || fail "live: $(cat live.tsv)"
done
for name in $(cut -f3 live.tsv); do
    [[ "$(basename "$name")" =~ ^qv8-[0-9]{8}-[0-9]{6}Z(-[0-9]+)?\.png$ ]] || fail "live name $name"
    error=$( (compare -metric MAE sent.png "$name" null: 2>&1 || true) | sed 's/.*(\(.*\))/\1/')
    awk -v e="$error" 'BEGIN { exit !(e < 0.08) }' || fail "$name differs from the one sent (MAE $error)"
done

# SIGTERM while a picture is coming in: it is finished and saved, then the exit is 0.
# The default source is a silent one here: PULSE_SOURCE names the monitor to listen to.
quiet=$(pactl load-module module-null-sink sink_name=quiet rate=48000 channels=1 format=s16le)
pactl set-default-source quiet.monitor
PULSE_SOURCE=air.monitor "$MONITOR" --out term >term.tsv 2>term.txt &
monitor=$!
wait_for "the monitor to listen" 10 recording
paplay plain.voc &
player=$!
wait_for "the picture to be received" 10 grep -q "receiving a picture" term.txt
kill -TERM $monitor
wait $player || true
wait $monitor || fail "the monitor ended with $? after SIGTERM mid-picture"
monitor=
[ "$(wc -l <term.tsv)" = 1 ] && [ "$(cut -f2 term.tsv)" -ge 110 ] \
    || fail "after SIGTERM mid-picture: $(cat term.tsv) $(cat term.txt)"
pactl unload-module "$quiet"
pactl set-default-source air.monitor
# The source goes away and comes back: reported, reopened, and pictures are found again.
"$MONITOR" --out lost >lost.tsv 2>lost.txt &
monitor=$!
wait_for "the monitor to listen" 10 recording
pactl unload-module "$(pactl list short modules | awk '/module-null-sink/ { print $1 }')"
wait_for "the lost input to be reported" 10 grep -q "sound input was lost" lost.txt
pactl load-module module-null-sink sink_name=air rate=48000 channels=1 format=s16le >/dev/null
pactl set-default-source air.monitor
wait_for "the input to be taken up again" 10 grep -q "sound input is back" lost.txt
wait_for "the monitor to listen again" 10 recording
paplay plain.voc
wait_for "a picture after the input came back" 3 more_lines lost.tsv 0
kill -TERM $monitor
wait $monitor || fail "the monitor ended with $? after the input came back"
monitor=
echo "test_monitor_pulse: ok"
