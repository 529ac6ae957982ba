# Every shell example of the README (its ```sh blocks) pasted into a new terminal: a
# fresh home whose PATH holds the installed programs, after the first run has asked its
# driver question (answered 7, as the README advises). Each block runs in the home folder
# with bash -e; the blocks that need a person or build everything are listed with why.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"

# A block is skipped when its first line starts with one of these.
declare -A needs_more=(
    ["scripts/run"]="builds and installs everything, then waits for a person"
)

export HOME=$PWD/home
mkdir -p "$HOME"
terminal() { # COMMAND...: as typed in a new terminal (the sanitizers' settings kept)
    (cd "$HOME" && env -i HOME="$HOME" PATH="$QV8_PREFIX/bin:/usr/local/bin:/usr/bin:/bin" \
        TERM=dumb LANG=C.UTF-8 ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} \
        ${SDL_AUDIODRIVER:+SDL_AUDIODRIVER="$SDL_AUDIODRIVER"} "$@")
}

# The first run: the driver question on the terminal, answered 7.
printf '7\n' | terminal QV_KEYS="SPACE ESC" SDL_VIDEODRIVER=dummy qv8-start >first.out 2>&1 \
    || fail "the first run failed: $(cat first.out)"
[ -f "$HOME/qv8/QV.CFG" ] || fail "the first run left no QV.CFG: $(cat first.out)"

awk '/^```sh$/ { n++; inside = 1; next } /^```/ { inside = 0; next }
     inside { print > sprintf("block_%02d.sh", n) }' "$QV8_SOURCE/README.md"
ran=0
for block in block_*.sh; do
    first=$(head -n 1 "$block")
    skip=""
    for prefix in "${!needs_more[@]}"; do
        [[ "$first" == "$prefix"* ]] && skip=${needs_more[$prefix]}
    done
    if [ -n "$skip" ]; then
        echo "skipped: $first ($skip)"
        continue
    fi
    echo "running: $first"
    terminal bash -e "$PWD/$block" >"$block.out" 2>&1 || fail "README example failed: $(cat "$block") ... $(cat "$block.out")"
    ran=$((ran + 1))
done
[ $ran -ge 2 ] || fail "only $ran README examples ran"

# What the examples say they leave.
golden_compare "$HOME/bars.png" readme_bars
[ -f "$HOME/qv8/found/title-000000.000.png" ] || fail "the monitor example found nothing: $(ls "$HOME/qv8")"
echo "test_readme_examples: ok"
