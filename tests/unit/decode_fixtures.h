// Handmade VOC files and a headless receiver screen for the decoder tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "platform/dos/dos.h"
#include "src/decode/pix_bw64.h"
#include "src/decode/pix_stuf.h"
#include "src/qv.h"
#include "test_support.h"
#include "tests/unit/program_state.h"
#include "voc_fixture.h"

namespace decode_fixtures {

using test_support::area;
using test_support::pixel;
using test_support::write_file;
using voc_fixture::add_type1;
using voc_fixture::add_type9;
using voc_fixture::Bytes;
using voc_fixture::put24;
using voc_fixture::voc_header;

// Distinct sample values, so that a sample handed out twice or out of order shows.
inline Bytes counting(size_t n, int seed = 0) {
    Bytes s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = uint8_t(i * 7 + size_t(seed));
    return s;
}

// Square-wave cycles between 228 and 28, half samples on each side. Their crossings fall
// the same way in every cycle, so each full cycle measures 2 * half + 0.005 intervals.
inline void square(Bytes& s, int half, int cycles) {
    for (int c = 0; c < cycles; ++c) {
        s.insert(s.end(), size_t(half), 228);
        s.insert(s.end(), size_t(half), 28);
    }
}

using program_state::reset_decoder_state;

// Writes the file as SOUND.VOC in the DOS's root and opens it for the reader as the decoder
// does, up to and including the file header.
inline void open_reader(const Bytes& file) {
    write_file(std::filesystem::path(dos::root()) / "SOUND.VOC", file);
    qv::fp1 = dos::open("SOUND.VOC", dos::O_RDONLY);
    EXPECT_GE(qv::fp1, 0);
    qv::count_buff = 2000;
    qv::buff_size = 512;
    qv::length = 0;
    qv::PIX_DONE = 0;
    qv::read_file_header();
}

// The receiver's screen after start-up, in memory, with a fresh folder as the DOS's root.
class DecodeTest : public testing::Test {
  protected:
    void SetUp() override { test_support::headless_screen(); }
    // Writes the file as TEMP.VOC and decodes it.
    void decode(const Bytes& file) const {
        write_file(folder / "TEMP.VOC", file);
        std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "TEMP.VOC     ");
        qv::pix64();
    }
    test_support::DosRoot folder;
};

} // namespace decode_fixtures
