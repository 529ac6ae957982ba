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
