# qv8-monitor --serve with 20 reading clients and one stalled: a band recording saves the
# same pictures as without the page, and memory stays flat.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
MONITOR="$QV8_PREFIX/bin/qv8-monitor"

# The band recording generator is built with the tests, beside the screen comparer.
"$(dirname "$PNGDIFF")/band_recording" band.raw truth.tsv 10 7
"$MONITOR" --quiet --raw u8 --rate 12048 --out reference - <band.raw >reference.tsv
[ "$(wc -l <reference.tsv)" -ge 20 ] || fail "the band recording gave $(wc -l <reference.tsv) pictures"
# The sanitizer's quarantine of freed memory would read as growth.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=1" \
    /usr/bin/python3 "$QV8_SOURCE/tests/e2e/serve_load.py" "$MONITOR" band.raw reference.tsv reference
