# Start-up: arguments, first-run driver choice, QV.CFG, main screen, quitting.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
cp "$QV8_PREFIX/share/qv8/"* .

# A foreign argument: three lines, status 1, before any graphics (no QV.CFG written).
set +e
out=$("$QV8" x </dev/null 2>&1); status=$?
set -e
[ $status -eq 1 ] || fail "qv8 x exited $status"
[ "$out" = "x is not a valid argument.
To reset the video mode, type 'qv8 v' or delete the QV.CFG file.
The menu to set the video mode will then appear." ] || fail "qv8 x printed: $out"
[ ! -e QV.CFG ] || fail "qv8 x wrote QV.CFG"
# v then x: the file is deleted first, then the same refusal.
printf 'driver 7\nmode 1   \n' > QV.CFG
set +e
"$QV8" v x </dev/null >/dev/null 2>&1; status=$?
set -e
[ $status -eq 1 ] && [ ! -e QV.CFG ] || fail "qv8 v x: status $status, QV.CFG kept?"

# First run: refusals (65537 must not wrap round to driver 1), then 7; the list, the file
# byte for byte, the main screen, F10.
printf '5\n0\nabc\n65537\n7\n' | QV_KEYS="SNAP:title.png SPACE SNAP:main.png F10" "$QV8" >first.out 2>first.err \
    || fail "first run failed: $(cat first.err)"
grep -q "Here are the known BGI drivers in the current directory:" first.out || fail "no driver list"
grep -q "^7)  VESA256.BGI    VESA Super VGA (256 Color Modes)" first.out || fail "VESA row: $(grep '^7)' first.out)"
grep -q "^7)  VESA256.BGI    VESA Super VGA (256 Color Modes)        5$" first.out || fail "VESA modes"
grep -q "^11) GEN480.BGI     Generic 640x480 (256 Color Modes)       2$" first.out || fail "generic modes"
grep -q "^1)  ATIVW256.BGI   ATI VGA Wonder (256 Color Modes)        Wrong Video Card$" first.out || fail "ATI row"
# The list and the question, from the first line to the answer, fit a 24-line terminal.
asked=$(sed -n '1,/^cards\./p' first.out | wc -l)
[ "$asked" -le 24 ] || fail "the list and the question take $asked lines"
grep -q "Video Card must be able to show 640 x 480 - 256 Colors" first.out || fail "no refusal for 5"
grep -q "Not a valid driver number - try again .." first.out || fail "no refusal for 0"
[ "$(od -c QV.CFG)" = "$(printf 'driver 7\nmode 1   \n' | od -c)" ] || fail "QV.CFG: $(od -c QV.CFG)"
grep -q "qv8 is free software" <(tail -n 1 first.out) || fail "closing notice is not the last output"
golden_compare main.png main_screen

# The list tells the truth about another adapter: an ET4000 shows the TSENG 4000 driver's 4 modes.
rm QV.CFG
printf '9\n' | QV_ADAPTER=et4000 QV_KEYS="SPACE ESC" "$QV8" >et4000.out 2>&1 || fail "et4000 run failed"
grep -q "^9)  TSNG4256.BGI   TSENG 4000 Super VGA (256 Color Modes)  4$" et4000.out || fail "et4000 row: $(grep '^9)' et4000.out)"
printf 'driver 7\nmode 1   \n' > QV.CFG

# Later runs ask nothing.
QV_KEYS="SPACE ESC" "$QV8" </dev/null >later.out 2>&1 || fail "later run failed"
grep -q "  QV.CFG found" later.out || fail "QV.CFG not found on a later run"
! grep -q "Enter the number" later.out || fail "a later run asked again"

# Driver 11 keeps its PCX family on a third line; a bad family number is asked again.
rm QV.CFG
printf '11\n9\n7\n' | QV_KEYS="SPACE F10" "$QV8" >gen.out 2>&1 || fail "driver 11 run failed"
grep -q "Not a valid mode number - try again .." gen.out || fail "family 9 accepted"
[ "$(od -c QV.CFG)" = "$(printf 'driver 11\nmode 1   \npcx 7\n' | od -c)" ] || fail "QV.CFG for 11: $(od -c QV.CFG)"

# v in any case deletes the file (qv.cfg in lower case too) and the questions come again;
# with no answers on standard input qv8 stops with status 1 instead of looping.
for arg in v V video; do
    mv QV.CFG qv.cfg
    set +e
    "$QV8" "$arg" </dev/null >reset.out 2>&1; status=$?
    set -e
    [ $status -eq 1 ] || fail "qv8 $arg with no answers exited $status"
    [ ! -e qv.cfg ] || fail "qv8 $arg kept qv.cfg"
    grep -q "Enter the number corresponding to the driver" reset.out || fail "qv8 $arg asked nothing"
    printf 'driver 11\nmode 1   \npcx 7\n' > QV.CFG
done

# A missing driver file: the library's code, status 1.
printf 'driver 7\nmode 1   \n' > QV.CFG
rm VESA256.BGI
set +e
out=$("$QV8" </dev/null 2>&1); status=$?
set -e
[ $status -eq 1 ] || fail "missing driver file: exit $status"
echo "$out" | grep -q "Error -3 in init" || fail "missing driver file printed: $out"
echo "startup ok"
