# Transmitting through SDL's disk audio driver: F4 plays TEMP.VOC; the bytes played are
# its samples; Esc stops early; Enter leaves an endless repeat loop at once.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"
source "$QV8_SOURCE/tests/e2e/sound_lib.sh"
prepare_folder
make_signal
cp signal.voc TEMP.VOC
total=$(stat -c %s signal.raw)

# play KEYS: runs qv8 with the key script, the output going to played.raw.
play() {
    rm -f played.raw
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=played.raw QV_KEYS="$1" "$QV8" </dev/null >run.out 2>&1 \
        || fail "qv8 failed: $(cat run.out)"
    [ -f played.raw ] || fail "nothing was played"
}

# The whole file in real time: the device's silence, then every sample in order.
play "SPACE F4 WAIT:10000 F10"
start=$(( $(first_sound played.raw) - $(first_sound signal.raw) ))
cmp -n "$total" <(tail -c +$((start + 1)) played.raw) signal.raw || fail "the bytes played are not TEMP.VOC's samples"

# Esc after a second of the eight.
play "SPACE F4 WAIT:1000 ESC WAIT:500 F10"
played=$(( $(last_sound played.raw) - $(first_sound played.raw) ))
[ "$played" -lt $((total / 2)) ] || fail "Esc did not stop the playback ($played of $total samples)"

# An endless loop around a second of the signal, then its last second; Enter breaks out.
head -c 12048 signal.raw >loop.raw
tail -c 12048 signal.raw >tail.raw
block() { printf "\\x01\\x$(printf %02x $((12050 & 255)))\\x$(printf %02x $((12050 >> 8)))\\x00\\xad\\x00"; cat "$1"; }
{ printf 'Creative Voice File\x1a\x1a\x00\x0a\x01\x29\x11'; printf '\x06\x02\x00\x00\xff\xff'
  block loop.raw; printf '\x07\x00\x00\x00'; block tail.raw; printf '\x00'; } >TEMP.VOC
play "SPACE F4 WAIT:2500 ENTER WAIT:3000 F10"
end=$(last_sound played.raw)
cmp -s <(head -c $((end + 1)) played.raw | tail -c 1000) <(tail -c 1000 tail.raw) \
    || fail "the playback did not end with the samples after the loop"
echo "test_sound_play: ok"
