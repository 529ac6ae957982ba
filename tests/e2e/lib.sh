# Helpers for the end-to-end tests. Each test runs in a fresh empty folder (the cwd).
QV8="$QV8_PREFIX/bin/qv8"
ENCODE="$QV8_PREFIX/bin/qv8-encode"
DECODE="$QV8_PREFIX/bin/qv8-decode"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The installed data files and a QV.CFG for the VESA driver, so qv8 starts at once.
prepare_folder() {
    cp "$QV8_PREFIX/share/qv8/"* .
    printf 'driver 7\nmode 1   \n' > QV.CFG
}

# Runs qv8 with a key script, its output going to LOG.
run_qv8() { # KEYS LOG
    QV_KEYS="$1" "$QV8" </dev/null >"$2" 2>&1 || fail "qv8 failed with keys '$1': $(cat "$2")"
}

# Pixels of an image as binary PPM, for byte comparisons.
as_ppm() { convert "$@" -depth 8 ppm:-; }

# The inside of the picture window of a screenshot, as binary PPM.
window_ppm() { as_ppm "$1" -crop 257x257+343+101 +repage; }

# The screen comparer built with the tests (scripts/test names the build it uses).
PNGDIFF=${QV8_PNGDIFF:-$QV8_SOURCE/build/dev/tests/pngdiff}

# Compares a screenshot with tests/golden/NAME.png by palette index and palette entry; on
# a difference the diff image (differing pixels in red) is left beside the screenshot.
# With QV8_UPDATE_GOLDEN=1 stores the screenshot there instead and says what changed
# (look at it before committing it).
golden_compare() {
    local actual=$1 name=$2 golden="$QV8_SOURCE/tests/golden/$2.png"
    local diff="${actual%.png}.diff.png" summary
    [ -f "$actual" ] || fail "no screenshot $actual"
    [ -x "$PNGDIFF" ] || fail "no screen comparer $PNGDIFF (build the tests)"
    [[ "$diff" = /* ]] || diff="$PWD/$diff"
    if [ "${QV8_UPDATE_GOLDEN:-0}" = 1 ]; then
        if [ ! -f "$golden" ]; then
            summary="new"
        elif summary=$("$PNGDIFF" "$actual" "$golden" "$diff"); then
            summary="unchanged"
        else
            summary="$summary (diff image: $diff)"
        fi
        cp "$actual" "$golden"
        echo "golden $name updated: $summary"
        return 0
    fi
    [ -f "$golden" ] || fail "no golden screen $golden (run with QV8_UPDATE_GOLDEN=1 and look at it)"
    summary=$("$PNGDIFF" "$actual" "$golden" "$diff") ||
        fail "$actual differs from golden $name: $summary (diff image: $diff)"
}

# A virtual X display of its own; DISPLAY is set to it and it ends with the test. The
# number is tried upwards from one of the test's own: a server already running there makes
# Xvfb give up at once. SDL draws without GL there: the virtual display has no GPU, and the
# leak checker of sanitizer builds trips over the threads of Mesa's software GL.
start_x() {
    unset SDL_VIDEODRIVER
    export SDL_RENDER_DRIVER=software
    local number=$((100 + $$ % 800)) xvfb
    for _ in $(seq 50); do
        rm -f display.txt
        Xvfb ":$number" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display.txt \
            >xvfb.log 2>&1 &
        xvfb=$!
        for _ in $(seq 300); do [ -s display.txt ] && break; kill -0 $xvfb 2>/dev/null || break; sleep 0.1; done
        [ -s display.txt ] && break
        kill $xvfb 2>/dev/null || true
        number=$((number + 1))
    done
    [ -s display.txt ] || fail "Xvfb did not start: $(cat xvfb.log)"
    trap "kill $xvfb 2>/dev/null || true" EXIT
    export DISPLAY=":$number"
}

# Starts the installed qv8 in a window of the X display; its pid in QV8_PID, its output in
# qv8.out.
start_qv8_window() {
    "$QV8" </dev/null >qv8.out 2>&1 &
    QV8_PID=$!
}

# The id of qv8's visible window, once there is one (at most a minute).
visible_window() {
    timeout 60 xdotool search --sync --onlyvisible --pid "$QV8_PID" 2>/dev/null | tail -n 1
}

# Waits, at most a minute, until qv8's visible window shows the picture in EXPECTED, taken
# with X's own screenshot of the window.
wait_for_screen() { # EXPECTED
    local window differing="none yet"
    for _ in $(seq 240); do
        kill -0 "$QV8_PID" 2>/dev/null || fail "qv8 ended waiting for $1 ($(cat qv8.out))"
        window=$(visible_window) || fail "no visible qv8 window for $1"
        if import -window "$window" shown.png 2>/dev/null; then
            differing=$(compare -metric AE shown.png "$1" null: 2>&1) && return 0
        fi
        sleep 0.25
    done
    fail "the window never showed $1 (last: $differing pixels differ, see shown.png)"
}

# Types KEY (xdotool's names) into qv8's visible window.
send_key() { # KEY
    local window
    window=$(visible_window) || fail "no visible qv8 window for key $1"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key "$1"
}

# Waits, at most a minute, for qv8 to end; fails unless it ended with status 0 and the
# closing notice.
wait_for_clean_end() { # WHY
    for _ in $(seq 600); do kill -0 "$QV8_PID" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$QV8_PID" 2>/dev/null; then
        kill "$QV8_PID"
        fail "qv8 did not end on $1"
    fi
    wait "$QV8_PID" || fail "qv8 exited $? on $1 ($(cat qv8.out))"
    grep -q "qv8 is free software" qv8.out || fail "no closing notice after $1"
}

# The decoder paints the first line sync's line one position (two rows) down; the monitor
# turns its window so that the first line is on top and clears the position that held the
# audio before the picture (which comes last). The same turn for a reference picture:
first_line_on_top() { # IN.png OUT.png
    convert "$1" \( -clone 0 -crop 257x254+0+2 \) \( -clone 0 -crop 257x2+0+0 -evaluate set 0 \) \
        \( -clone 0 -crop 257x1+0+256 \) -delete 0 +repage -append "$2"
}

# Waits up to 20 s for a command to succeed (a state, never a fixed sleep).
wait_for() { # DESCRIPTION COMMAND...
    local what=$1
    shift
    for _ in $(seq 400); do "$@" && return 0; sleep 0.05; done
    fail "waited in vain for $what"
}

has_lines() { [ -f "$1" ] && [ "$(wc -l <"$1")" = "$2" ]; } # FILE COUNT

# Runs a command that must end with STATUS and say MESSAGE-PART on standard error.
expect_status() { # STATUS MESSAGE-PART COMMAND...
    local status=$1 part=$2 got=0
    shift 2
    "$@" >out.txt 2>err.txt || got=$?
    [ "$got" = "$status" ] || fail "'$*' ended with $got, not $status: $(cat err.txt)"
    grep -q -- "$part" err.txt || fail "'$*' said: $(cat err.txt)"
}
