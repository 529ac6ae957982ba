# The real window under a virtual X display: keys sent by xdotool, F10 ends the program.
# Each key is sent only once the window shows the screen that waits for it; the screens
# to wait for are drawn first by the same program headless.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
prepare_folder
export QV_SCALE=1 # window pixels are screen pixels

# The expected screens: the main screen and the test-image menu.
SDL_VIDEODRIVER=dummy run_qv8 "SPACE SNAP:main.png F6 SNAP:images.png F10 F10" headless.out

unset SDL_VIDEODRIVER
# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display.txt >xvfb.log 2>&1 &
xvfb=$!
qv8=""
trap 'kill $xvfb $qv8 2>/dev/null || true' EXIT
for _ in $(seq 300); do [ -s display.txt ] && break; kill -0 $xvfb || break; sleep 0.1; done
[ -s display.txt ] || fail "Xvfb did not start: $(cat xvfb.log)"
export DISPLAY=":$(cat display.txt)"

"$QV8" </dev/null >qv8.out 2>&1 &
qv8=$!

# The id of qv8's visible window, once there is one.
visible_window() {
    timeout 60 xdotool search --sync --onlyvisible --pid "$qv8" 2>/dev/null | tail -n 1
}

# Waits, at most a minute, until the visible window shows the screen in EXPECTED; with a
# KEY, sends it again every few seconds while that screen is not there.
wait_for_screen() { # EXPECTED [KEY]
    local window differing="none yet" poll
    for poll in $(seq 240); do
        kill -0 $qv8 2>/dev/null || fail "qv8 ended waiting for $1 ($(cat qv8.out))"
        window=$(visible_window) || fail "no visible qv8 window for $1"
        if import -window "$window" shown.png 2>/dev/null; then
            differing=$(compare -metric AE shown.png "$1" null: 2>&1) && return 0
        fi
        [ -n "${2:-}" ] && [ $((poll % 20)) -eq 0 ] && send_key "$2"
        sleep 0.25
    done
    fail "the window never showed $1 (last: $differing pixels differ, see shown.png)"
}

send_key() { # KEY
    local window
    window=$(visible_window) || fail "no visible qv8 window for key $1"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key "$1"
}

# The title's window shows no picture until it is redrawn, so when it takes keys cannot
# be seen: its space is sent again until the main screen shows (space does nothing there).
visible_window >/dev/null || fail "no visible qv8 window for the title"
send_key space
wait_for_screen main.png space
send_key F6
wait_for_screen images.png
send_key F10
wait_for_screen main.png
send_key F10
for _ in $(seq 600); do kill -0 $qv8 2>/dev/null || break; sleep 0.1; done
if kill -0 $qv8 2>/dev/null; then kill $qv8; fail "qv8 did not end on F10"; fi
wait $qv8 || fail "qv8 exited $? ($(cat qv8.out))"
grep -q "qv8 is free software" qv8.out || fail "no closing notice"
echo "xvfb ok"
