# qv8-monitor --serve refuses what it must not serve (serve_requests.py has the table) and
# keeps serving; the bound on clients holds.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"

mkdir -p pics/sub pics/folder.png
convert -size 16x16 xc:gray pics/a.png
cp pics/a.png pics/.hidden.png && cp pics/a.png pics/sub/b.png
echo "secret" >secret.png
echo "notes" >pics/notes.txt
ln -s "$PWD/secret.png" pics/link.png
ln -s a.png pics/inner-link.png
sox -D -n -r 12048 -b 8 -e unsigned -c 1 silence.wav trim 0 0.5

"$QV8_PREFIX/bin/qv8-monitor" --serve 127.0.0.1:0 --realtime --out pics silence.wav \
    >found.tsv 2>log.txt &
monitor=$!
trap 'kill $monitor 2>/dev/null || true' EXIT
for _ in $(seq 400); do grep -q 'the page is at' log.txt && break; sleep 0.05; done
address=$(sed -n 's|.*the page is at http://\(.*\)/$|\1|p' log.txt)
[ -n "$address" ] || fail "no page: $(cat log.txt)"
/usr/bin/python3 "$QV8_SOURCE/tests/e2e/serve_requests.py" "${address%:*}" "${address##*:}" pics
kill -0 $monitor || fail "the monitor is gone"

# A port taken or an address that is none: said, and nothing served.
status=0
"$QV8_PREFIX/bin/qv8-monitor" --serve "$address" --out pics silence.wav >/dev/null 2>taken.txt ||
    status=$?
[ $status = 1 ] && grep -q "cannot serve on $address" taken.txt || fail "port taken: $status $(cat taken.txt)"
for bad in 99999 localhost:http '[::1]:'; do
    status=0
    "$QV8_PREFIX/bin/qv8-monitor" --serve "$bad" silence.wav 2>bad.txt || status=$?
    [ $status = 2 ] && grep -qF "not an [ADDR:]PORT: $bad" bad.txt || fail "--serve $bad: $status $(cat bad.txt)"
done
kill -TERM $monitor
wait $monitor || fail "the monitor ended with $?"
trap - EXIT
