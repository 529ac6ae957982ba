// The tools' audio input: conversions to the decoder's 8-bit samples and the readers.
#include <gtest/gtest.h>

#include "audio/audio_input.h"
#include "audio/voc_writer.h"
#include "tests/unit/test_support.h"
#include "tests/unit/voc_fixture.h"

namespace {

using voc_fixture::Bytes;

struct Conversion {
    int16_t in;
    uint8_t out;
};
class S16Conversion : public ::testing::TestWithParam<Conversion> {};

// Rounded to the nearest level, halves away from zero, clipped: never dithered.
TEST_P(S16Conversion, RoundsToTheNearestLevel) {
    EXPECT_EQ(audio_input::sample_from_s16(GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(AudioInput, S16Conversion,
                         ::testing::Values(Conversion{0, 128}, Conversion{127, 128},
                                           Conversion{128, 129}, Conversion{-128, 127},
                                           Conversion{-129, 127}, Conversion{256, 129},
                                           Conversion{32767, 255}, Conversion{-32768, 0},
                                           Conversion{-32767, 0}));

TEST(AudioInput, FloatsClipAtFullScaleAndNaNIsSilence) {
    EXPECT_EQ(audio_input::sample_from_float(2.0f), 255);
    EXPECT_EQ(audio_input::sample_from_float(-2.0f), 0);
    EXPECT_EQ(audio_input::sample_from_float(0.0f / 0.0f), 128);
}

std::vector<uint8_t> read_all(audio_input::Source& source) {
    std::vector<uint8_t> out;
    uint8_t chunk[7]; // small pieces cross block boundaries
    while (const size_t n = source.read(chunk, sizeof chunk))
        out.insert(out.end(), chunk, chunk + n);
    return out;
}

// A 16-bit stereo WAV: the first channel is taken.
TEST(AudioInput, ReadsTheFirstChannelOfAWav) {
    const test_support::DosRoot folder;
    Bytes wav = {'R', 'I', 'F', 'F', 44, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                 ' ', 16,  0,   0,   0,  1, 0,   2,   0,   0x44, 0xAC, 0,   0,   0x10, 0xB1,
                 2,   0,   4,   0,   16, 0, 'd', 'a', 't', 'a',  8,    0,   0,   0};
    for (int16_t v : {int16_t(256), int16_t(-32768), int16_t(-32768), int16_t(32767)}) {
        wav.push_back(uint8_t(v));
        wav.push_back(uint8_t(v >> 8));
    }
    test_support::write_file(folder / "a.wav", wav);
    std::string error;
    auto source = audio_input::open(folder / "a.wav", {}, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->rate(), 44100u);
    EXPECT_EQ(read_all(*source), (Bytes{129, 0}));
}

// Sound blocks as the decoder reads them: type 1 and type 9 at one rate; a block of
// another type ends the sound.
TEST(AudioInput, ReadsVocSoundBlocks) {
    const test_support::DosRoot folder;
    Bytes voc = voc_fixture::voc_header();
    voc_fixture::add_type1(voc, 173, Bytes(600, 140));
    voc_fixture::add_type9(voc, 12048, Bytes(5, 90));
    voc_fixture::add_block(voc, 3, {1, 0, 173});
    voc_fixture::add_type1(voc, 173, Bytes(5, 7));
    test_support::write_file(folder / "a.voc", voc);
    std::string error;
    auto source = audio_input::open(folder / "a.voc", {}, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->rate(), 12048u);
    Bytes expected(600, 140);
    expected.insert(expected.end(), 5, 90);
    EXPECT_EQ(read_all(*source), expected);
    EXPECT_EQ(source->error(), "");
}

TEST(AudioInput, AVocCutInsideABlockIsReadUpToTheCut) {
    const test_support::DosRoot folder;
    Bytes voc = voc_fixture::voc_header();
    voc_fixture::add_type1(voc, 173, Bytes(100, 140));
    voc.resize(voc.size() - 40);
    test_support::write_file(folder / "a.voc", voc);
    std::string error;
    auto source = audio_input::open(folder / "a.voc", {}, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(read_all(*source).size(), 60u);
    EXPECT_NE(source->error(), "");
}

TEST(AudioInput, RefusesWhatIsNoSound) {
    const test_support::DosRoot folder;
    test_support::write_text(folder / "a.txt", "hello, this is text");
    std::string error;
    EXPECT_FALSE(audio_input::open(folder / "a.txt", {}, error));
    EXPECT_NE(error.find("not a sound file"), std::string::npos) << error;
    EXPECT_FALSE(audio_input::open(folder / "missing.wav", {}, error));
}

// The samples made into a voice file read back the same, at their own rate.
TEST(AudioInput, VocFileInBlocksKeepsSamplesAndRate) {
    const test_support::DosRoot folder;
    Bytes samples(3000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 7);
    test_support::write_file(folder / "b.voc", audio_input::voc_file_in_blocks(samples, 44100));
    std::string error;
    auto source = audio_input::open(folder / "b.voc", {}, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->rate(), 44100u);
    EXPECT_EQ(read_all(*source), samples);
}

} // namespace
