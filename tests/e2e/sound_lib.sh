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
