# Helpers of the sound tests: a picture signal made by qv8-encode, its raw samples for
# SDL's disk audio driver, and checks of the VOC file qv8 records.
export BLASTER="A220 I5 D1 T4"

# picture.pgm -> signal.voc (12048 Hz) and signal.raw (its samples alone).
make_signal() {
    convert -size 160x120 gradient:white-black -fill black -draw "rectangle 40,30 70,90" \
        -fill white -draw "circle 115,60 115,85" picture.pgm
    "$ENCODE" picture.pgm signal.voc || fail "qv8-encode failed"
    sox signal.voc -t u8 -c 1 signal.raw || fail "sox cannot read signal.voc"
}

# The unsigned little-endian number of $3 bytes at offset $2 of file $1.
bytes_at() {
    local v=0 i b
    read -r -a b <<<"$(od -An -tu1 -j "$2" -N "$3" "$1")"
    for ((i = $3 - 1; i >= 0; i--)); do v=$((v * 256 + b[i])); done
    echo "$v"
}

# Checks that $1 is a recording: the file header, one sound block at 12,048 Hz (time
# constant 173) whose length matches the file, and the terminator. Prints the sample count.
check_recording() {
    local file=$1 size length
    size=$(stat -c %s "$file")
    cmp -s <(head -c 26 "$file") <(printf 'Creative Voice File\x1a\x1a\x00\x0a\x01\x29\x11') \
        || fail "$file: wrong file header"
    [ "$(bytes_at "$file" 26 1)" = 1 ] || fail "$file: the first block is not a sound block"
    [ "$(bytes_at "$file" 30 2)" = 173 ] || fail "$file: time constant $(bytes_at "$file" 30 1), not 173"
    length=$(bytes_at "$file" 27 3)
    [ "$size" -eq $((26 + 4 + length + 1)) ] || fail "$file: block length $length does not match its size $size"
    [ "$(bytes_at "$file" $((size - 1)) 1)" = 0 ] || fail "$file: no terminator"
    echo $((length - 2))
}

# The samples of a recording, from the first on.
recorded_samples() { tail -c +33 "$1" | head -c -1; }

# Offsets of the first and the last byte of file $1 that is not silence (128). awk reads
# to the end: an early exit would break od's pipe and fail the pipeline.
first_sound() { od -An -tu1 -v -w1 "$1" | awk '$1 != 128 && !f { f = NR } END { print f - 1 }'; }
last_sound() { od -An -tu1 -v -w1 "$1" | awk '$1 != 128 { l = NR } END { print l - 1 }'; }

# A PulseAudio of the test's own in the test's folder: a null sink "air" at 48000 Hz mono,
# its monitor the default source. Its process id goes to pulse_server (the caller stops
# it); the test is skipped (its skip function) when the server does not start.
start_pulse() {
    export XDG_RUNTIME_DIR="$PWD/runtime" PULSE_RUNTIME_PATH="$PWD/runtime/pulse" HOME="$PWD"
    mkdir -p "$PULSE_RUNTIME_PATH"
    chmod 700 "$XDG_RUNTIME_DIR"
    cat >server.pa <<'PA'
load-module module-native-protocol-unix
load-module module-null-sink sink_name=air rate=48000 channels=1 format=s16le
set-default-sink air
set-default-source air.monitor
PA
    pulseaudio -n -F server.pa --daemonize=no --exit-idle-time=-1 --disallow-exit=yes \
        --use-pid-file=no --system=no >pulse.log 2>&1 &
    pulse_server=$!
    for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl info >/dev/null 2>&1 || skip "PulseAudio did not start: $(tail -n 3 pulse.log)"
    # libpulse keeps a few small blocks of its own until the process ends; the sanitizer
    # build must not count them as the program's.
    echo "leak:libpulse.so" >lsan.supp
    export LSAN_OPTIONS="suppressions=$PWD/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}
