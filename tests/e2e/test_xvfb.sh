# The real window under a virtual X display without a window manager: keys sent by xdotool,
# F10 ends the program. Each key is sent only once the window shows the screen that waits
# for it; the screens to wait for are drawn first by the same program headless.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
prepare_folder
export QV_SCALE=1 # window pixels are screen pixels

SDL_VIDEODRIVER=dummy run_qv8 "SNAP:title.png SPACE SNAP:main.png F6 SNAP:images.png F10 F10" \
    headless.out

start_x
start_qv8_window
wait_for_screen title.png
send_key space
wait_for_screen main.png
send_key F6
wait_for_screen images.png
send_key F10
wait_for_screen main.png
send_key F10
wait_for_clean_end F10
echo "xvfb ok"
