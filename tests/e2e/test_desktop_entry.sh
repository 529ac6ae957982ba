# The desktop entry, the launcher it runs, and the icons drawn from the title picture.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"

entry="$QV8_PREFIX/share/applications/qv8.desktop"
start="$(cd "$QV8_PREFIX" && pwd)/bin/qv8-start"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
grep -qx 'Terminal=false' "$entry" || fail "the entry asks the desktop for a terminal"
grep -qx 'Icon=qv8' "$entry" || fail "icon: $(grep '^Icon' "$entry")"
grep -qx "Exec=\"$start\" --desktop" "$entry" || fail "exec: $(grep '^Exec' "$entry")"
[ -x "$start" ] || fail "no launcher $start"

for size in 16 32 48 64 128 256; do
    icon="$QV8_PREFIX/share/icons/hicolor/${size}x${size}/apps/qv8.png"
    [ "$(identify -format '%m %wx%h' "$icon")" = "PNG ${size}x${size}" ] \
        || fail "$icon: $(identify "$icon" 2>&1)"
done

# The launcher fills the working folder with what is missing, keeps what is there, and
# starts qv8 in it; without a terminal, --hold waits for nothing.
mkdir home
echo "my own title" > home/title.PIX
printf 'driver 7\nmode 1   \n' > home/QV.CFG
QV8_HOME="$PWD/home" QV_KEYS="SPACE ESC" timeout 120 "$start" --hold </dev/null >start.out 2>&1 \
    || fail "the launcher failed: $(cat start.out)"
for file in "$QV8_PREFIX/share/qv8/"*; do
    name=$(basename "$file")
    [ "$name" = title.PIX ] && continue
    cmp -s "$file" "home/$name" || fail "$name was not copied in"
done
[ "$(cat home/title.PIX)" = "my own title" ] || fail "the launcher overwrote title.PIX"
grep -q "  QV.CFG found" start.out || fail "qv8 did not start in the working folder"
grep -q "qv8 is free software" <(tail -n 1 start.out) || fail "closing notice is not the last output"

# qv8's exit status comes through.
set +e
QV8_HOME="$PWD/home" "$start" --hold x </dev/null >bad.out 2>&1; status=$?
set -e
[ $status -eq 1 ] || fail "qv8-start x exited $status"

# --desktop off a terminal: the launcher goes on in the desktop's terminal with --hold,
# the arguments kept.
mkdir tools
for tool in sh dirname readlink mkdir basename cp cat; do ln -s "$(command -v $tool)" tools/$tool; done
printf '#!/bin/sh\necho "$*" >terminal.txt\n' >tools/x-terminal-emulator
chmod +x tools/x-terminal-emulator
PATH="$PWD/tools" "$start" --desktop v </dev/null >desktop.out 2>&1 || fail "--desktop failed: $(cat desktop.out)"
[ "$(cat terminal.txt)" = "-e $start --hold v" ] || fail "the terminal was asked to run: $(cat terminal.txt)"

# No terminal program at all: the driver question is answered 7 and what qv8 prints is
# kept in qv8.log.
rm tools/x-terminal-emulator
mkdir bare
PATH="$PWD/tools" QV8_HOME="$PWD/bare" QV_KEYS="SPACE ESC" "$(command -v timeout)" 120 "$start" --desktop </dev/null \
    >bare.out 2>&1 || fail "--desktop without a terminal failed: $(cat bare.out)"
[ "$(od -c bare/QV.CFG)" = "$(printf 'driver 7\nmode 1   \n' | od -c)" ] || fail "QV.CFG: $(od -c bare/QV.CFG)"
grep -q "qv8 is free software" <(tail -n 1 bare/qv8.log) || fail "qv8.log: $(cat bare/qv8.log)"

"$start" --help | grep -q '^usage: qv8-start' || fail "qv8-start --help"
