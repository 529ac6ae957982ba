// Handmade Creative Voice Files, built block by block, for the tests that read or play them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/voc_writer.h"
#include "tests/unit/test_support.h"

namespace voc_fixture {

using Bytes = std::vector<uint8_t>;

using test_support::write_file;

// The 26-byte file header.
inline Bytes voc_header() {
    // 26 bytes: the 19-character text, then seven fixed bytes that every fixture file shares.
    return {'C', 'r', 'e', 'a', 't', 'i', 'v',  'e',  ' ',  'V',  'o',  'i',  'c',
            'e', ' ', 'F', 'i', 'l', 'e', 0x1A, 0x1A, 0x00, 0x0A, 0x01, 0x29, 0x11};
}

// Appends the low three bytes, least significant first, and drops the top byte. For example,
// 0x12345678 becomes 78 56 34.
inline void put24(Bytes& file, uint32_t v) {
    for (int i = 0; i < 3; ++i)
        file.push_back(uint8_t(v >> (8 * i)));
}

// stated is the block length field (the body's size when negative).
inline void add_block(Bytes& file, uint8_t type, const Bytes& body, long stated = -1) {
    // A type byte, a 24-bit length and the body. Passing `stated` lets a test write a length that
    // disagrees with the body, to build broken files.
    file.push_back(type);
    put24(file, stated < 0 ? uint32_t(body.size()) : uint32_t(stated));
    file.insert(file.end(), body.begin(), body.end());
}

// The body is two bytes followed by the samples. The second byte stays 0 from the vector's
// value-initialisation.
inline void add_type1(Bytes& file, uint8_t time_constant, const Bytes& samples, long stated = -1) {
    Bytes body(2 + samples.size());
    body[0] = time_constant;
    std::copy(samples.begin(), samples.end(), body.begin() + 2);
    add_block(file, 1, body, stated);
}

// The rate takes four little-endian bytes: put24 writes the low three and the next line adds the
// top one. Eight fixed bytes follow, so the samples start at body offset 12.
inline void add_type9(Bytes& file, uint32_t rate, const Bytes& samples, long stated = -1) {
    Bytes body;
    put24(body, rate);
    body.push_back(uint8_t(rate >> 24));
    for (uint8_t b : {8, 1, 0, 0, 0, 0, 0, 0})
        body.push_back(b);
    body.insert(body.end(), samples.begin(), samples.end());
    add_block(file, 9, body, stated);
}

// The same, chained: Voc().sound(173, samples).end().bytes
struct Voc {
    // Every file starts with the header, and each call appends one block. end() adds the single 0
    // terminator byte, which has no length field.
    Bytes bytes = voc_header();
    Voc& block(uint8_t type, const Bytes& body) {
        add_block(bytes, type, body);
        return *this;
    }
    Voc& sound(uint8_t time_constant, const Bytes& samples) {
        add_type1(bytes, time_constant, samples);
        return *this;
    }
    Voc& sound_rate(uint32_t rate, const Bytes& samples) {
        add_type9(bytes, rate, samples);
        return *this;
    }
    Voc& silence(uint16_t count, uint8_t time_constant) {
        // The block stores the count minus one. A count of 1 is stored as 0, and a count of 0
        // wraps to FFFFh.
        uint16_t stored = uint16_t(count - 1);
        return block(3, {uint8_t(stored), uint8_t(stored >> 8), time_constant});
    }
    // Stores the count as two bytes, least significant first.
    Voc& repeat(uint16_t count) { return block(6, {uint8_t(count), uint8_t(count >> 8)}); }
    Voc& repeat_end() { return block(7, {}); }
    Voc& end() {
        bytes.push_back(0);
        return *this;
    }
};

// The voice file the receiver hands the classic decoder for these samples, whole.
inline Bytes voc_file_in_blocks(std::span<const uint8_t> samples, unsigned rate) {
    // The stream is read in pieces of up to 64 KiB until read() returns 0, and the pieces are
    // joined into one file.
    audio_input::VocStream stream(audio_input::pull_from(samples), rate);
    Bytes file;
    uint8_t piece[65536];
    while (const size_t n = stream.read(piece, sizeof piece))
        file.insert(file.end(), piece, piece + n);
    return file;
}

} // namespace voc_fixture
