// The tools' audio input: conversions to the decoder's 8-bit samples and the readers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "audio/audio_input.h"
#include "audio/voc_writer.h"
#include "tests/unit/test_support.h"
#include "tests/unit/voc_fixture.h"

namespace {

using voc_fixture::Bytes;

// A 16-bit sample and the 8-bit level it must convert to.
struct Conversion {
    int16_t in;
    uint8_t out;
};
class S16Conversion : public ::testing::TestWithParam<Conversion> {};

// Rounded to the nearest level, halves away from zero, clipped: never dithered.
TEST_P(S16Conversion, RoundsToTheNearestLevel) {
    // The cases agree with v / 256 plus 128, halves rounded away from zero and clipped to 0..255:
    // 128 gives 0.5, rounded to 1, so 129; 127 gives 0.496, so 128; 32767 gives 255.996, which
    // rounds to 256 and is clipped to 255.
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
    // 0.0f / 0.0f is NaN, which must read as the middle level 128.
    EXPECT_EQ(audio_input::sample_from_float(0.0f / 0.0f), 128);
}

// A read that returns 0 ends the sound here, whatever the cause.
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
    // Two frames, each first channel then second: the first channel's 256 and -32768 read as 129
    // and 0, the second channel's -32768 and 32767 are left out; the header states 44100 Hz
    // (0xAC44).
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

// A voice file, the channel asked for, and the samples read or the refusal's words.
struct VocCase {
    const char* name;
    Bytes file;
    unsigned channel;
    Bytes samples;
    const char* refusal; // empty: opened and read without error
};

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The VOC header, then each block in the order given, with its type.
Bytes voc_of(std::initializer_list<std::pair<uint8_t, Bytes>> blocks) {
    Bytes voc = voc_fixture::voc_header();
    for (const auto& [type, body] : blocks)
        voc_fixture::add_block(voc, type, body);
    return voc;
}

// A type-9 block's body: rate 12048 and the given layout, then the samples.
Bytes rate_block(uint8_t bits, uint8_t channels, uint8_t codec, const Bytes& samples) {
    // 12048 is 0x2F10, written low byte first over four bytes; after bits, channels and codec come
    // zero bytes.
    return joined({{0x10, 0x2F, 0, 0, bits, channels, codec, 0, 0, 0, 0, 0}, samples});
}
// 173 is the time constant: 1000000 / (256 - 173) = 1000000 / 83, about 12048; the 0 after it
// means 8-bit unsigned samples.
const Bytes sound_140 = joined({{173, 0}, Bytes(6, 140)}); // type 1 at 12048 Hz

class VocBlocks : public ::testing::TestWithParam<VocCase> {};

TEST_P(VocBlocks, AreReadAsTheyAreMeant) {
    test_support::TempFolder folder;
    test_support::write_file("a.voc", GetParam().file);
    std::string error;
    auto source = audio_input::open("a.voc", {}, error, GetParam().channel);
    const std::string refusal = GetParam().refusal;
    if (source) {
        EXPECT_EQ(read_all(*source), GetParam().samples);
    }
    // A sound may open and then report a fault while reading, so the words checked come from the
    // source when it opened and from error when it did not; a refusal only needs to appear
    // somewhere in them.
    const std::string said = source ? source->error() : error;
    if (refusal.empty())
        EXPECT_EQ(said, "");
    else
        EXPECT_NE(said.find(refusal), std::string::npos) << said;
}

// The silence block {3, 0, 173} has length 3 and gives 4 samples of 128; the marker, text and
// repeat blocks add no samples, the part between types 6 and 7 being read once; an end block stops
// the reading, so the sound after it is left out; 16-bit 0x8000 and 0x7FFF read as 0 and 255.
INSTANTIATE_TEST_SUITE_P(
    AudioInput, VocBlocks,
    ::testing::Values(
        VocCase{"types_1_and_9", voc_of({{1, sound_140}, {9, rate_block(8, 1, 0, Bytes(5, 90))}}),
                1, joined({Bytes(6, 140), Bytes(5, 90)}), ""},
        // Silence: its length field is one less than its samples.
        VocCase{"silence", voc_of({{1, sound_140}, {3, {3, 0, 173}}, {1, sound_140}}), 1,
                joined({Bytes(6, 140), Bytes(4, 128), Bytes(6, 140)}), ""},
        VocCase{"marker", voc_of({{1, sound_140}, {4, {1, 0}}, {1, sound_140}}), 1, Bytes(12, 140),
                ""},
        VocCase{"continuation", voc_of({{1, sound_140}, {2, Bytes(3, 7)}}), 1,
                joined({Bytes(6, 140), Bytes(3, 7)}), ""},
        VocCase{"text_first", voc_of({{5, {'h', 'i', 0}}, {1, sound_140}}), 1, Bytes(6, 140), ""},
        VocCase{"repeat", voc_of({{6, {1, 0}}, {1, sound_140}, {7, {}}, {1, sound_140}}), 1,
                Bytes(12, 140), ""},
        VocCase{"end_block", voc_of({{1, sound_140}, {0, {}}, {1, sound_140}}), 1, Bytes(6, 140),
                ""},
        VocCase{"16_bit",
                voc_of({{9, rate_block(16, 1, 4, {0x00, 0x80, 0xFF, 0x7F})}}),
                1,
                {0, 255},
                ""},
        VocCase{"stereo_second", voc_of({{9, rate_block(8, 2, 0, {1, 2, 3, 4})}}), 2, {2, 4}, ""},
        // Type 8 makes the next type 1 stereo: 65536 - 256000000 / (2 * 12048).
        VocCase{"extended_stereo",
                voc_of({{8, {0x80, 0xD6, 0, 1}}, {1, {0, 0, 5, 6, 7, 8}}}),
                1,
                {5, 7},
                ""},
        VocCase{"packed", voc_of({{1, {173, 1, 9, 9}}}), 1, {}, "packed"},
        VocCase{"adpcm", voc_of({{9, rate_block(4, 1, 1, {9, 9})}}), 1, {}, "4 bits in codec 1"},
        VocCase{"no_such_channel", voc_of({{1, sound_140}}), 2, {}, "no channel 2"},
        VocCase{"text_only", voc_of({{5, {'h', 'i', 0}}}), 1, {}, "no sound"}),
    [](const auto& test) { return std::string(test.param.name); });

// The 100-sample block loses its last 40 bytes: the 60 samples before the cut come back, and the
// source then reports a fault.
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

// Each input that cannot be read says why.
TEST(AudioInput, RefusesWhatIsNoSoundWithTheCause) {
    test_support::TempFolder folder;
    test_support::write_text("a.txt", "hello, this is text");
    std::filesystem::create_directory("folder.wav");
    // A link pointing to itself cannot be followed, so opening it fails with the system's loop
    // message.
    std::filesystem::create_symlink("loop.wav", "loop.wav");
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "not a sound file"},
        {"missing.wav", "No such file or directory"},
        {"folder.wav", "a folder"},
        {"loop.wav", "Too many levels of symbolic links"}};
    for (const auto& [path, cause] : cases) {
        std::string error;
        EXPECT_FALSE(audio_input::open(path, {}, error));
        EXPECT_NE(error.find(cause), std::string::npos) << path << ": " << error;
    }
}

// The samples made into a voice file read back the same, at their own rate.
TEST(AudioInput, VocFileInBlocksKeepsSamplesAndRate) {
    const test_support::DosRoot folder;
    Bytes samples(3000);
    // i * 7 wraps modulo 256 in the byte, and since 7 shares no factor with 256, every level
    // occurs.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 7);
    test_support::write_file(folder / "b.voc", voc_fixture::voc_file_in_blocks(samples, 44100));
    std::string error;
    auto source = audio_input::open(folder / "b.voc", {}, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->rate(), 44100u);
    EXPECT_EQ(read_all(*source), samples);
}

// The voice file streamed from samples as they come: the header, blocks of at most the
// block size stating the rate, the end byte, however few samples each pull gives; never
// pulling more than a block ahead of what was read.
struct StreamCase {
    size_t samples;
    size_t piece; // the most one pull gives
};

// gtest prints a case through this in its messages instead of the struct's raw bytes.
void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.samples << " samples, " << c.piece << " a pull";
}

class VocStreamBlocks : public ::testing::TestWithParam<StreamCase> {};

TEST_P(VocStreamBlocks, AreTheHeaderFullBlocksAndTheEnd) {
    constexpr size_t block = 10;
    constexpr unsigned rate = 44100;
    const StreamCase& c = GetParam();
    Bytes samples(c.samples);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 7 + 1);
    // The expected file: header version 0x0114, a type-9 block at 44100 Hz for every 10 samples
    // (the last one shorter), then the end byte; 35 samples give blocks of 10, 10, 10 and 5.
    const auto header = sb::voc::file_header(0x0114);
    Bytes expected(header.begin(), header.end());
    for (size_t at = 0; at < samples.size(); at += block)
        voc_fixture::add_type9(expected, rate,
                               Bytes(samples.begin() + long(at),
                                     samples.begin() + long(std::min(samples.size(), at + block))));
    expected.push_back(sb::voc::END);

    size_t pulled = 0;
    audio_input::VocStream stream(
        [&](uint8_t* out, size_t count) {
            // Each pull gives at most piece samples, and 0 once all are handed out.
            const size_t n = std::min({count, c.piece, samples.size() - pulled});
            std::copy_n(samples.begin() + long(pulled), n, out);
            pulled += n;
            return n;
        },
        rate, block);
    // empty() must match whether there are any samples, asked before any read.
    EXPECT_EQ(stream.empty(), samples.empty());
    Bytes file;
    uint8_t piece[7];
    while (const size_t n = stream.read(piece, sizeof piece)) {
        file.insert(file.end(), piece, piece + n);
        // The stream may pull at most one block beyond the bytes it has handed back so far.
        EXPECT_LE(pulled, file.size() + block);
    }
    EXPECT_EQ(file, expected);
    // After the end byte, every further read gives 0.
    EXPECT_EQ(stream.read(piece, sizeof piece), 0u);
}

// 0 samples give the header and the end byte only; 10 and 20 fill whole blocks; 9, 11, 21 and 35
// leave a short last block; pulls of 1, 3 and 4 are smaller than a block.
INSTANTIATE_TEST_SUITE_P(AudioInput, VocStreamBlocks,
                         ::testing::Values(StreamCase{0, 100}, StreamCase{1, 1}, StreamCase{9, 3},
                                           StreamCase{10, 100}, StreamCase{11, 3},
                                           StreamCase{20, 1}, StreamCase{21, 100},
                                           StreamCase{35, 4}));

// 16-bit WAV or AIFF bytes with the sound's length as announced (the real one when 0).
Bytes wav_of(const std::vector<int16_t>& samples, uint32_t announced = 0) {
    // The announced length goes into both the RIFF size (length + 36) and the data chunk's size,
    // four bytes low first, while the samples written are always the real ones.
    const auto bytes = uint32_t(2 * samples.size());
    const uint32_t data = announced ? announced : bytes;
    Bytes wav = {'R', 'I', 'F', 'F'};
    voc_fixture::put24(wav, data + 36);
    wav.push_back(uint8_t((data + 36) >> 24));
    // Mono, 12048 Hz (0x2F10), 24096 bytes a second (0x5E20), 2 bytes a frame, 16 bits.
    for (uint8_t b :
         Bytes{'W',  'A',  'V', 'E', 'f',  'm',  't', ' ', 16, 0, 0,  0, 1,   0,   1,   0,
               0x10, 0x2F, 0,   0,   0x20, 0x5E, 0,   0,   2,  0, 16, 0, 'd', 'a', 't', 'a'})
        wav.push_back(b);
    voc_fixture::put24(wav, data);
    wav.push_back(uint8_t(data >> 24));
    for (int16_t v : samples) {
        wav.push_back(uint8_t(v));
        wav.push_back(uint8_t(uint16_t(v) >> 8));
    }
    return wav;
}

Bytes aiff_of(const std::vector<int16_t>& samples) {
    const auto bytes = uint32_t(2 * samples.size());
    const auto be32 = [](Bytes& b, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(uint8_t(v >> shift));
    };
    Bytes aiff = {'F', 'O', 'R', 'M'};
    // The FORM size counts 4 bytes of AIFF, the COMM chunk's 8 + 18 and the SSND chunk's 8 + 8 +
    // samples: 46 + bytes.
    be32(aiff, 46 + bytes);
    for (uint8_t b : Bytes{'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M', 0, 0, 0, 18, 0, 1})
        aiff.push_back(b);
    be32(aiff, uint32_t(samples.size()));
    // 16 bits; 12048 Hz as an 80-bit float: exponent 16383 + 13, mantissa 12048 << 50.
    for (uint8_t b : Bytes{0, 16, 0x40, 0x0C, 0xBC, 0x40, 0, 0, 0, 0, 0, 0, 'S', 'S', 'N', 'D'})
        aiff.push_back(b);
    // The SSND size is the samples plus the offset and block size that follow, both 0.
    be32(aiff, bytes + 8);
    be32(aiff, 0);
    be32(aiff, 0);
    for (int16_t v : samples) {
        // AIFF samples are big-endian: high byte first.
        aiff.push_back(uint8_t(uint16_t(v) >> 8));
        aiff.push_back(uint8_t(v));
    }
    return aiff;
}

// A slow ramp of 16-bit samples and the 8-bit samples it reads as.
std::vector<int16_t> ramp(size_t n) {
    std::vector<int16_t> samples(n);
    // Steps of 97 over the whole 16-bit range: i = 0 gives -32768, i = 1 gives -32671.
    for (size_t i = 0; i < n; ++i)
        samples[i] = int16_t((i * 97) % 65536 - 32768);
    return samples;
}
// Each sample converted by sample_from_s16, as the reader's output is expected to be.
Bytes as_read(const std::vector<int16_t>& samples) {
    Bytes out;
    for (int16_t v : samples)
        out.push_back(audio_input::sample_from_s16(v));
    return out;
}

// A file cut short is read up to the cut and reported as damaged; a stream writer's
// placeholder length (about 2 GB) saved in a file is no damage.
TEST(AudioInput, AFileShorterThanItsHeaderIsReportedDamaged) {
    test_support::TempFolder folder;
    const auto samples = ramp(3000);
    struct Case {
        const char* name;
        Bytes file;
        size_t cut;
        bool damaged;
    };
    // A cut of 1000 bytes takes 500 samples off the end, so 2500 of 3000 come back; the announced
    // 0x7FFFF000 of the streamed case is far past the file's end and must still read as whole.
    const Case cases[] = {{"cut.wav", wav_of(samples), 1000, true},
                          {"cut.aiff", aiff_of(samples), 1000, true},
                          {"whole.wav", wav_of(samples), 0, false},
                          {"whole.aiff", aiff_of(samples), 0, false},
                          {"streamed.wav", wav_of(samples, 0x7FFFF000), 0, false}};
    for (const auto& c : cases) {
        Bytes file = c.file;
        file.resize(file.size() - c.cut);
        test_support::write_file(c.name, file);
        std::string error;
        auto source = audio_input::open(c.name, {}, error);
        ASSERT_TRUE(source) << c.name << ": " << error;
        EXPECT_EQ(read_all(*source).size(), samples.size() - c.cut / 2) << c.name;
        EXPECT_EQ(source->error().empty(), !c.damaged) << c.name << ": " << source->error();
    }
}

TEST(AudioInput, ReadsTheChosenChannel) {
    test_support::TempFolder folder;
    Bytes wav = {'R', 'I', 'F',  'F',  44, 0, 0, 0, 'W',  'A', 'V',  'E',  'f',
                 'm', 't', ' ',  16,   0,  0, 0, 1, 0,    2,   0,    0x44, 0xAC,
                 0,   0,   0x10, 0xB1, 2,  0, 4, 0, 16,   0,   'd',  'a',  't',
                 'a', 8,   0,    0,    0,  0, 1, 0, 0x80, 0,   0x80, 0xFF, 0x7F};
    test_support::write_file("a.wav", wav);
    std::string error;
    // Frames are (256, -32768) and (-32768, 32767); the second channel's -32768 and 32767 read as
    // 0 and 255, and asking for channel 3 of a 2-channel sound is refused with the count.
    auto second = audio_input::open("a.wav", {}, error, 2);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(read_all(*second), (Bytes{0, 255}));
    EXPECT_FALSE(audio_input::open("a.wav", {}, error, 3));
    EXPECT_NE(error.find("no channel 3: the sound has 2"), std::string::npos) << error;
}

// Bytes into a pipe in pieces of odd sizes, as a slow writer hands them out; the pipe
// stays open until released (or a long while passes, so that a reader that waits for the
// end fails instead of hanging).
class Writer {
  public:
    // read_end is set, and released_ is already false, before the thread starts: released_ is
    // declared ahead of thread_, and run reads it.
    explicit Writer(Bytes bytes) : bytes_(std::move(bytes)) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("no pipe");
        read_end = fds[0];
        thread_ = std::thread([this, fd = fds[1]] { run(fd); });
    }
    // Released first so that run stops waiting and the join returns at once; the read end is
    // closed only after the writer has closed its end.
    ~Writer() {
        release();
        thread_.join();
        close(read_end);
    }
    void release() { released_ = true; }
    int read_end;

  private:
    void run(int fd) {
        size_t piece = 1;
        // Pieces of 1, 8, 57, 400, 2801, 4599 bytes and on, each the last piece * 7 modulo 5003
        // plus 1; a failed write ends the writing early.
        for (size_t done = 0; done < bytes_.size(); piece = piece * 7 % 5003 + 1) {
            const ssize_t n =
                write(fd, bytes_.data() + done, std::min(piece, bytes_.size() - done));
            if (n <= 0) break;
            done += size_t(n);
        }
        // The write end stays open until release or 20 seconds, so the reader gets no end of file
        // while the test still reads.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!released_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        close(fd);
    }
    Bytes bytes_;
    // Atomic because it is set by the test's thread and polled by the writer's.
    std::atomic<bool> released_ = false;
    std::thread thread_;
};

// More than the megabyte a stream keeps for going back, in short reads: every sample, in
// order, and each read served as the bytes arrive, though the header announces 2 GB.
TEST(AudioInput, StreamsAreReadAsTheyArrive) {
    // 700000 samples are 1.4 MB of 16-bit data; the WAV announces 0x7FFFF000 bytes, far more than
    // arrive.
    const auto samples = ramp(700000);
    const std::pair<const char*, Bytes> cases[] = {{"wav", wav_of(samples, 0x7FFFF000)},
                                                   {"aiff", aiff_of(samples)}};
    for (const auto& [name, bytes] : cases) {
        Writer writer(bytes);
        std::string error;
        auto source = audio_input::open_stream(writer.read_end, 1, error);
        ASSERT_TRUE(source) << name << ": " << error;
        EXPECT_EQ(source->rate(), 12048u);
        Bytes got(samples.size());
        size_t done = 0;
        // Reads continue until every sample is in or a read gives 0, all while the pipe is still
        // open.
        while (done < got.size())
            if (const size_t n = source->read(got.data() + done, got.size() - done))
                done += n;
            else
                break;
        EXPECT_EQ(got, as_read(samples)) << name << ": all came before the writer ended";
        // Only after release does the pipe close, and the next read must then give 0.
        writer.release();
        uint8_t more;
        EXPECT_EQ(source->read(&more, 1), 0u) << name;
    }
}

// A named pipe is opened and read once: the writer's bytes all arrive, VOC or WAV.
TEST(AudioInput, NamedPipesAreReadOnce) {
    test_support::TempFolder folder;
    const auto samples = ramp(5000);
    Bytes voc = voc_fixture::voc_header();
    voc_fixture::add_type9(voc, 12048, as_read(samples));
    // The VOC holds as_read(samples) as 8-bit data, so both files must read to the same bytes.
    for (const Bytes& bytes : {wav_of(samples), voc}) {
        // A new named pipe for each case, removed at its end.
        ASSERT_EQ(mkfifo("feed", 0600), 0);
        // The writer's open blocks until the reader below opens the other end.
        std::thread writer([&] {
            const int fd = open("feed", O_WRONLY);
            for (size_t done = 0; fd >= 0 && done < bytes.size();) {
                const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += size_t(n);
            }
            close(fd);
        });
        std::string error;
        auto source = audio_input::open("feed", {}, error);
        Bytes got = source ? read_all(*source) : Bytes{};
        // Joined before the ASSERT, which would otherwise return from the test with the thread
        // still joinable and so end the program.
        writer.join();
        ASSERT_TRUE(source) << error;
        EXPECT_EQ(got, as_read(samples));
        unlink("feed");
    }
}

} // namespace
