# The real window under a virtual X display: keys sent by xdotool, F10 ends the program.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
prepare_folder
unset SDL_VIDEODRIVER
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >xvfb.log 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

"$QV8" </dev/null >qv8.out 2>&1 &
qv8=$!
# The title and the main screen are two graphics modes with text mode between them, so
# each key goes to whichever window qv8 has open at that moment, through XTEST.
send_key() {
    local window=""
    for _ in $(seq 100); do
        window=$(xdotool search --pid "$qv8" 2>/dev/null | tail -n 1) && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "no qv8 window for key $1"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key "$1"
    sleep 0.5
}
sleep 1
for key in space F6 F10 F10; do send_key "$key"; done
for _ in $(seq 100); do kill -0 $qv8 2>/dev/null || break; sleep 0.1; done
if kill -0 $qv8 2>/dev/null; then kill $qv8; fail "qv8 did not end on F10"; fi
wait $qv8 || fail "qv8 exited $? ($(cat qv8.out))"
grep -q "qv8 is free software" qv8.out || fail "no closing notice"
echo "xvfb ok"
