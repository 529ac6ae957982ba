# qv8-monitor --serve in a real browser (headless Chromium): the live picture, the
# gallery and the full picture of a recording of two pictures played at its own pace.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"

# 1.5 s of silence, a picture, 2 s, the same picture, 1 s.
python3 -c "
print('P2 64 48 255')
for y in range(48): print(' '.join(str((x // 8 * 36 + y * 2) % 256) for x in range(64)))" >test.pgm
"$ENCODE" test.pgm picture.voc
sox -D -n -r 12048 -b 8 -e unsigned -c 1 gap1.voc trim 0 1.5
sox -D -n -r 12048 -b 8 -e unsigned -c 1 gap2.voc trim 0 2
sox -D gap1.voc picture.voc gap2.voc picture.voc gap1.voc -b 16 two.wav
# Debian's Python, where Debian's selenium and PIL are.
/usr/bin/python3 "$QV8_SOURCE/tests/e2e/serve_browser.py" "$QV8_PREFIX/bin/qv8-monitor" two.wav pics
