# qv8 on a desktop: a virtual X display with a real window manager, openbox in its default
# configuration (which closes the focused window on Alt+F4); and qv8 without a display.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
prepare_folder

# No display, or a display that is not there: a message saying what to do, last on the
# terminal, and status 1.
for display in "" ":1999"; do
    status=0
    env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY="$display" "$QV8" </dev/null >nodisplay.out 2>&1 ||
        status=$?
    [ "$status" = 1 ] || fail "DISPLAY='$display': exit status $status, not 1"
    tail -n 1 nodisplay.out | grep -q "SDL_VIDEODRIVER=dummy" ||
        fail "DISPLAY='$display': the advice is not the last line: $(cat nodisplay.out)"
done

# The screens to expect, drawn headless first.
SDL_VIDEODRIVER=dummy run_qv8 "SNAP:title.png" title.out
SDL_VIDEODRIVER=dummy run_qv8 "SPACE SNAP:main.png ALT+F1 SNAP:sync_up.png" main.out
SDL_VIDEODRIVER=dummy run_qv8 \
    "SPACE ALT+F1 ALT+F1 ALT+F2 ALT+F3 ALT+F3 ALT+F4 ALT+F5 ALT+F5 ALT+F6 SNAP:tuned.png" tuned.out

start_x
openbox --config-file /etc/xdg/openbox/rc.xml >openbox.log 2>&1 &
for _ in $(seq 300); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "openbox did not start"

# The first show is the whole title at every scale.
for scale in 1 2 3; do
    convert title.png -sample "$((scale * 100))%" "title_$scale.png"
    QV_SCALE=$scale start_qv8_window
    wait_for_screen "title_$scale.png"
    send_key Escape
    send_key Escape
    wait_for_clean_end "Esc at scale $scale"
done

# The whole keyboard is qv8's: Alt+F1..F6 change the read-outs, and Alt+F4 lowers the black
# frequency instead of closing the window. Alt+F1 is seen first, so focus (and the grab
# with it) has reached qv8 before Alt+F4 is pressed.
QV_SCALE=1 start_qv8_window
visible_window >/dev/null || fail "no window for the title"
send_key space
wait_for_screen main.png
send_key alt+F1
wait_for_screen sync_up.png
for key in alt+F1 alt+F2 alt+F3 alt+F3 alt+F4 alt+F5 alt+F5 alt+F6; do send_key "$key"; done
wait_for_screen tuned.png
send_key F10
wait_for_clean_end F10

# Without the grab the window manager has its shortcuts: Alt+F4 closes the window, and qv8
# ends as when the operator quits.
QV_GRAB=0 QV_SCALE=1 start_qv8_window
visible_window >/dev/null || fail "no window for the title"
send_key space
wait_for_screen main.png
send_key alt+F4
wait_for_clean_end "Alt+F4 without the grab"

# A working mode the driver does not have leaves text mode, where qv8 still reads keys:
# the window stays, blank, and F10 ends the program.
printf 'driver 2\nmode 0   \n' > QV.CFG
QV_SCALE=1 start_qv8_window
visible_window >/dev/null || fail "no window for the title"
send_key space
convert -size 320x200 xc:black blank.png
wait_for_screen blank.png
send_key F10
wait_for_clean_end "F10 in text mode"
echo "desktop ok"
