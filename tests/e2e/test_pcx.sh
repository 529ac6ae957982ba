# Title screen and PCX pictures in the installed program: the title until a key, a
# rainbow saved through the save/load menu and read by ImageMagick and netpbm, the saved
# file loaded back into the picture window, and start-up without a title picture.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
prepare_folder

# The title in its own 320 x 200 mode with its own colours, until a key.
QV_KEYS="SNAP:title.png SPACE F6 F2 F10 F7 F1 S K Y ENTER SNAP:saved.png F10 F10" "$QV8" \
    </dev/null >save.out 2>&1 || fail "save run failed: $(cat save.out)"
[ "$(identify -format '%w %h' title.png)" = "320 200" ] || fail "title shown as $(identify title.png)"
cmp -s <(as_ppm title.png) <(as_ppm title.PIX) || fail "the title screen differs from title.PIX"

# The saved file is the inside of the picture window in the colours on the screen.
[ -f SKY.PCX ] || fail "no SKY.PCX: $(ls)"
[ "$(identify -format '%w %h' SKY.PCX)" = "257 257" ] || fail "SKY.PCX is $(identify SKY.PCX)"
pcxtoppm SKY.PCX >netpbm.ppm 2>/dev/null || fail "pcxtoppm cannot read SKY.PCX"
window_ppm saved.png >window.ppm || fail "ImageMagick cannot read saved.png"
cmp -s window.ppm <(as_ppm netpbm.ppm) || fail "netpbm reads other pixels than the window showed"
cmp -s window.ppm <(as_ppm SKY.PCX) || fail "ImageMagick reads other pixels than the window showed"

# Loaded back through the browser (row 1), the window shows it again.
QV_KEYS="SPACE F7 F2 1 SNAP:loaded.png F10 F10" "$QV8" </dev/null >load.out 2>&1 \
    || fail "load run failed: $(cat load.out)"
cmp -s window.ppm <(window_ppm loaded.png) \
    || fail "the loaded picture differs from the saved window"

# A function key at the title: its second code reaches the main menu, which ignores it.
QV_KEYS="F1 SNAP:extended.png F10" "$QV8" </dev/null >extended.out 2>&1 \
    || fail "run with F1 at the title failed"

# Without title.PIX: the header error, and the first key already goes to the main menu.
rm title.PIX
QV_KEYS="SNAP:main.png F10" "$QV8" </dev/null >notitle.out 2>&1 || fail "run without title failed"
grep -q "^pcxGetFileHeader error: -6$" notitle.out || fail "no header error: $(cat notitle.out)"
[ "$(identify -format '%w %h' main.png)" = "640 480" ] || fail "no main screen after a missing title"
cmp -s main.png extended.png || fail "the second code of F1 changed the main screen"
echo "test_pcx: ok"
