# The menus of the installed program: golden screens of the test-image and save/load menus,
# the main menu reached again from a submenu, every help page and the file browser; then
# one session that saves a test image as PCX, loads it back, decodes a chosen VOC file and
# renames TEMP.VOC.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
prepare_folder

# Menus: SPACE leaves the title; each SNAP shows the menu just opened.
run_qv8 "SPACE F6 SNAP:menu_test_images.png F1 SNAP:menu_test_gray.png F10 SNAP:menu_main_again.png
         F7 SNAP:menu_save_load.png ALT+F1 ALT+F3 ALT+F5 SNAP:menu_save_load_alt.png ESC ESC" menus.log
for name in menu_test_images menu_test_gray menu_main_again menu_save_load menu_save_load_alt; do
    golden_compare "$name.png" "$name"
done

# Help: the opening text, then each page on its key; F3 twice redraws the same page.
keys="SPACE F1 SNAP:help_0.png"
for k in 1 2 3 4 5 6 7 8 9; do keys="$keys F$k SNAP:help_$k.png"; done
run_qv8 "$keys F3 SNAP:help_3_again.png F10 ESC" help.log
for k in 0 1 2 3 4 5 6 7 8 9; do golden_compare "help_$k.png" "help_$k"; done
cmp -s help_3.png help_3_again.png || fail "F3 pressed twice does not redraw the same page"

# Browser (F3 of the save/load menu lists *.voc): none, three, eight (MORE), twenty.
browse() { # NAME KEYS-AT-THE-BROWSER
    run_qv8 "SPACE F7 F3 SNAP:$1.png $2 WAIT:300 F10 ESC" "$1.log"
    golden_compare "$1.png" "$1"
}
mkdir -p browse && cd browse && prepare_folder
browse browser_none ESC
for n in 1 2 3; do echo x >"WAVE$n.VOC"; done
browse browser_three ESC
for n in 4 5 6 7 8; do echo x >"WAVE$n.VOC"; done
browse browser_eight "ESC ESC"
for n in 09 10 11 12 13 14 15 16 17 18 19 20; do echo x >"WAVE$n.VOC"; done
echo x >a_long_linux_name.voc
echo x >lower.voc
run_qv8 "SPACE F7 F3 ESC SNAP:browser_twenty_page2.png ESC ESC WAIT:300 F10 ESC" twenty.log
golden_compare browser_twenty_page2.png browser_twenty_page2
cd ..

# One session: the gray test image saved as SKY.PCX, the window whitened, SKY.PCX loaded
# back through the browser, a chosen VOC decoded, TEMP.VOC renamed to NEW.VOC.
run_qv8 "SPACE F6 F1 SNAP:gray.png F10 F7 F1 s k y ENTER SNAP:saved.png F10 F6 F9 F10
         F7 F2 1 SNAP:loaded.png ESC ESC" save_load.log
[ -f SKY.PCX ] || fail "no SKY.PCX after the save: $(ls)"
cmp -s <(window_ppm gray.png) <(window_ppm loaded.png) || fail "the loaded SKY.PCX differs from the saved window"

"$ENCODE" SKY.PCX PIC.VOC || fail "qv8-encode could not encode SKY.PCX"
"$DECODE" PIC.VOC expected.png || fail "qv8-decode could not decode PIC.VOC"
cp PIC.VOC TEMP.VOC
run_qv8 "SPACE F7 F3 1 WAIT:8000 SNAP:decoded.png F4 n e w ENTER SNAP:renamed.png ESC ESC" decode.log
golden_compare decoded.png menu_decoded
cmp -s <(window_ppm decoded.png) <(as_ppm expected.png) \
    || fail "the decoded window differs from qv8-decode's picture of the same file"
[ -f NEW.VOC ] && [ ! -e TEMP.VOC ] || fail "TEMP.VOC was not renamed to NEW.VOC: $(ls)"
cmp -s NEW.VOC PIC.VOC || fail "NEW.VOC is not the former TEMP.VOC"
golden_compare renamed.png menu_renamed
echo "test_menus: ok"
