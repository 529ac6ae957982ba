# The tools under bad input and faults: long streams on standard input and named pipes
# give the pictures of the file, a stream is decoded as it arrives, --exec children keep
# off the monitor's input and its picture list (SIGHUP: test_monitor.sh), failures of
# the picture list and of saving show in the exit status, and usage errors are 2 in every
# tool.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
MONITOR="$QV8_PREFIX/bin/qv8-monitor"

# Two pictures in 48 kHz 16-bit sound: 1.9 MB as WAV, more than the megabyte a pipe keeps.
python3 -c "
print('P2 64 48 255')
for y in range(48): print(' '.join(str((x // 8 * 36 + y * 2) % 256) for x in range(64)))" >test.pgm
"$ENCODE" test.pgm plain.voc
sox -D -n -r 12048 -b 8 -e unsigned -c 1 gap.voc trim 0 1.3
sox -D gap.voc plain.voc gap.voc plain.voc gap.voc -r 48000 -b 16 band.wav
[ "$(stat -c %s band.wav)" -gt 1500000 ] || fail "band.wav is too short to test"
"$MONITOR" --quiet --out file band.wav >file.tsv
[ "$(wc -l <file.tsv)" = 2 ] || fail "the file: $(cat file.tsv)"
"$DECODE" band.wav file.png

# WAV, AIFF and FLAC streams on standard input and through a named pipe: the pictures of
# the file (the monitor crashed on streams over a megabyte).
mkfifo pipe
for type in wav aiff flac; do
    sox -D band.wav -t $type - 2>/dev/null | "$MONITOR" --quiet --out $type - >$type.tsv \
        || fail "$type stream: the monitor failed"
    [ "$(cut -f1,2 $type.tsv)" = "$(cut -f1,2 file.tsv)" ] || fail "$type stream: $(cat $type.tsv)"
    for n in 1 2; do
        cmp -s "$(sed -n ${n}p file.tsv | cut -f3)" "$(sed -n ${n}p $type.tsv | cut -f3)" \
            || fail "$type stream: picture $n differs"
    done
    sox -D band.wav -t $type - 2>/dev/null | "$DECODE" - $type.png || fail "$type stream: qv8-decode failed"
    cmp -s file.png $type.png || fail "$type stream: qv8-decode gives another picture"
    sox -D band.wav -t $type pipe 2>/dev/null &
    "$DECODE" pipe fifo_$type.png || fail "$type through a named pipe: qv8-decode failed"
    wait
    cmp -s file.png fifo_$type.png || fail "$type through a named pipe: another picture"
done

# Two monitors on standard input in one folder at once: both pictures of each saved, whole,
# under names of their own.
sox -D band.wav -t wav - 2>/dev/null | "$MONITOR" --quiet --out both - >both1.tsv &
first=$!
sox -D band.wav -t wav - 2>/dev/null | "$MONITOR" --quiet --out both - >both2.tsv
wait $first || fail "two monitors: the first failed"
[ "$(cat both1.tsv both2.tsv | cut -f3 | sort -u | wc -l)" = 4 ] || fail "two monitors: $(cat both*.tsv)"
for picture in both/*; do
    cmp -s "$picture" "$(head -1 file.tsv | cut -f3)" || cmp -s "$picture" "$(tail -1 file.tsv | cut -f3)" \
        || fail "two monitors: $picture is not one of the pictures"
done

# A WAV stream announcing 2 GB is decoded as it arrives: the first picture is listed while
# the writer still holds the pipe open.
sox -D band.wav -t wav - trim 0 11 2>/dev/null | cat >first_part.wav
"$MONITOR" --quiet --out live - <pipe >live.tsv &
monitor=$!
exec 3>pipe
cat first_part.wav >&3
wait_for "the first picture while the stream is open" has_lines live.tsv 1
exec 3>&-
wait $monitor || fail "the live stream: the monitor failed"

# --exec children read /dev/null, not the monitor's input, and write to its standard error.
printf '#!/bin/sh\ncat >/dev/null\necho "child saw $1"\n' >greedy.sh
chmod +x greedy.sh
sox -D band.wav -t wav - 2>/dev/null | "$MONITOR" --out greedy --exec "$PWD/greedy.sh" - \
    >greedy.tsv 2>greedy.txt
[ "$(cut -f1,2 greedy.tsv)" = "$(cut -f1,2 file.tsv)" ] || fail "with a reading --exec: $(cat greedy.tsv)"
wait_for "both children's lines on standard error" eval '[ "$(grep -c "child saw" greedy.txt)" = 2 ]'

# The picture list: a path's tab written \t; a full disk and a reader gone are failures (3),
# the pictures still saved.
"$MONITOR" --quiet --out "tab	dir" band.wav >tab.tsv
[ "$(wc -l <tab.tsv)" = 2 ] && grep -q 'tab\\tdir/band-' tab.tsv || fail "a tab in the path: $(cat tab.tsv)"
status=0
"$MONITOR" --out full band.wav >/dev/full 2>full.txt || status=$?
[ $status = 3 ] || fail "a full disk under standard output: status $status"
grep -q "standard output: No space left on device" full.txt || fail "a full disk: $(cat full.txt)"
[ "$(ls full | wc -l)" = 2 ] || fail "with a full standard output: $(ls full)"
{
    "$MONITOR" --out gone band.wav 2>gone.txt && echo 0 >gone.status || echo $? >gone.status
} | true
[ "$(cat gone.status)" = 3 ] || fail "a reader gone: status $(cat gone.status)"
grep -q "standard output: Broken pipe" gone.txt || fail "a reader gone: $(cat gone.txt)"

# A picture that cannot be saved is a failure (3) with the cause; a 240-character stem fits.
long=$(printf 'a%.0s' $(seq 240))
cp band.wav "$long.wav"
"$MONITOR" --quiet --out long "$long.wav" >long.tsv || fail "a 240-character stem failed"
[ "$(wc -l <long.tsv)" = 2 ] || fail "a 240-character stem: $(cat long.tsv)"
too_long=$(printf 'b%.0s' $(seq 250))
cp band.wav "$too_long.wav"
expect_status 3 "not saved: File name too long" "$MONITOR" --out long "$too_long.wav"

# A FUSE folder (bindfs) refuses unnamed files and no-replace renames: both tools save all
# the same, and the monitor keeps a picture already there (every picture was lost before).
mkdir fuse_back fuse
bindfs fuse_back fuse || fail "bindfs cannot mount here (it needs /dev/fuse)"
trap 'fusermount -u "$PWD/fuse" 2>/dev/null || true' EXIT
"$DECODE" band.wav fuse/decoded.png && cmp -s fuse/decoded.png file.png || fail "qv8-decode into FUSE"
for run in 1 2; do
    "$MONITOR" --quiet --out fuse band.wav >fuse$run.tsv || fail "the monitor into FUSE, run $run"
done
[ "$(ls fuse_back | grep -c '^band-')" = 4 ] || fail "the monitor into FUSE: $(ls fuse_back)"
for n in 1 2; do
    cmp -s "$(sed -n ${n}p fuse1.tsv | cut -f3)" "$(sed -n ${n}p file.tsv | cut -f3)" \
        || fail "the monitor into FUSE: picture $n differs"
done
fusermount -u fuse
trap - EXIT

# Nothing decoded is no success: a header-only WAV, an empty raw stream, a CAF stream whose
# header announces no sound, a VOC of text only.
head -c 44 band.wav >header_only.wav
expect_status 1 "header_only.wav: the file is shorter than its header says" "$DECODE" header_only.wav out.png
expect_status 1 "no sound" "$DECODE" --raw u8 --rate 8000 - out.png </dev/null
sox -D band.wav -t caf - 2>/dev/null | cat >stream.caf
expect_status 1 "no sound" "$MONITOR" --out caf - <stream.caf
{ head -c 26 plain.voc; printf '\5\3\0\0hi\0\0'; } >text.voc
expect_status 1 "no sound" "$DECODE" text.voc out.png
[ ! -e out.png ] || fail "a picture was written for no sound"
head -c 400000 band.wav >cut.wav
expect_status 1 "cut.wav: the file is shorter than its header says; decoded up to there" "$DECODE" cut.wav cut.png
[ -f cut.png ] || fail "the cut WAV's picture was not written"

# Messages with the cause; usage errors are 2 in every tool; -- ends the options.
mkdir folder.wav
ln -s loop.wav loop.wav
expect_status 1 "folder.wav: a folder" "$DECODE" folder.wav out.png
expect_status 1 "loop.wav: Too many levels of symbolic links" "$MONITOR" loop.wav
for tool in "$ENCODE" "$DECODE" "$MONITOR"; do
    expect_status 2 "unknown option --bogus" "$tool" --bogus x y
done
expect_status 2 "--channel needs" "$DECODE" --channel 0 band.wav out.png
expect_status 1 "no channel 2: the sound has 1" "$MONITOR" --channel 2 band.wav
cp band.wav ./-x.wav
"$DECODE" -- -x.wav dash.png && cmp -s dash.png file.png || fail "qv8-decode -- -x.wav"
"$MONITOR" --quiet --out dash -- -x.wav >dash.tsv && [ "$(wc -l <dash.tsv)" = 2 ] || fail "qv8-monitor -- -x.wav"
"$ENCODE" -- test.pgm -x.voc && cmp -s -- -x.voc plain.voc || fail "qv8-encode -- test.pgm -x.voc"
echo "test_tools_faults: ok"
