// The sound card kit on the in-memory host: BLASTER, the card tests, the driver image
// checks, and the voice driver's recording and playback.
#include <sys/resource.h>

#include <fstream>

#include "platform/dos/dos.h"
#include "platform/host/headless.h"
#include "platform/machine.h"
#include "platform/sbkit/voc.h"
#include "tests/unit/sound_support.h"

using namespace sound_test;

struct BlasterCase {
    const char* blaster; // null: not set
    unsigned result;
    unsigned base = 0, interrupt = 0, dma = 0, card = 0;
};

class Blaster : public testing::TestWithParam<BlasterCase> {};

TEST_P(Blaster, ResultAndSettings) {
    const BlasterCase& c = GetParam();
    if (c.blaster)
        setenv("BLASTER", c.blaster, 1);
    else
        unsetenv("BLASTER");
    EXPECT_EQ(sb::GetEnvSetting(), c.result);
    if (c.result == 0) {
        EXPECT_EQ(sb::ct_io_addx, c.base);
        EXPECT_EQ(sb::ct_int_num, c.interrupt);
        EXPECT_EQ(sb::ct_dma_channel, c.dma);
        EXPECT_EQ(sb::wCardID, c.card);
    }
    unsetenv("BLASTER");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Blaster,
    testing::Values(BlasterCase{"A220 I5 D1 T4", 0, 0x220, 5, 1, 0},   // T out of range: optional
                    BlasterCase{"a240 i10 d3 t3", 0, 0x240, 10, 3, 3}, // keys in either case
                    BlasterCase{"A22F I2 D0 T1", 0, 0x220, 2, 0, 1},   // base's last digit ignored
                    BlasterCase{"  H5 A260   I15 P330 D1  ", 0, 0x260, 15, 1, 0},
                    BlasterCase{"A220 I7 D1", 0, 0x220, 7, 1, 0}, // no T
                    BlasterCase{nullptr, 1}, BlasterCase{"I5 D1 T4", 2},
                    BlasterCase{"A200 I5 D1", 2}, BlasterCase{"A270 I5 D1", 2},
                    BlasterCase{"A22G I5 D1", 2}, BlasterCase{"A I5 D1", 2},
                    BlasterCase{"A220 D1 T4", 3}, BlasterCase{"A220 I1 D1", 3},
                    BlasterCase{"A220 I16 D1", 3}, BlasterCase{"A220 I5x D1", 3},
                    BlasterCase{"A220 I5 T4", 4}, BlasterCase{"A220 I5 D4", 4},
                    BlasterCase{"A220 I5 D-1", 4}, BlasterCase{"A220 I99999999999 D1", 3}));

TEST(SoundCardTests, AnswerFromTheHostsAudio) {
    platform::reset();
    setenv("BLASTER", "A220 I7 D3", 1);
    ASSERT_EQ(sb::GetEnvSetting(), 0u);
    EXPECT_EQ(sb::sbc_check_card() & 4, 0u) << "a machine without audio has no card";
    EXPECT_EQ(sb::sbc_test_int(), 0u);
    EXPECT_LT(sb::sbc_test_dma(), 0);
    host::headless::set_devices(true, false);
    EXPECT_EQ(sb::sbc_check_card() & 4, 4u);
    EXPECT_EQ(sb::sbc_test_int(), 7u);
    EXPECT_EQ(sb::sbc_test_dma(), 3);
    unsetenv("BLASTER");
}

// The driver image as the program loads it, held in the test.
class VoiceDriver : public SoundCard {
  protected:
    void SetUp() override {
        SoundCard::SetUp();
        image = read_file(staged("CTVDSK.DRV"));
        sb::ctvdsk_drv = image.data();
    }
    void TearDown() override {
        sb::ctvd_terminate();
        sb::ctvdsk_drv = nullptr;
        SoundCard::TearDown();
    }
    bool finished() {
        return eventually([] { return sb::ct_voice_status == 0; });
    }
    Bytes image;
};

TEST_F(VoiceDriver, RefusesAMissingOrForeignImageWithAnError) {
    sb::ctvdsk_drv = nullptr;
    EXPECT_EQ(sb::ctvd_init(32), sb::DRV_BAD_IMAGE);
    EXPECT_EQ(sb::ctvd_drv_error(), sb::DRV_BAD_IMAGE);
    Bytes foreign(16, 0x90);
    sb::ctvdsk_drv = foreign.data();
    EXPECT_EQ(sb::ctvd_init(32), sb::DRV_BAD_IMAGE);
    image[8] ^= 1; // another version
    sb::ctvdsk_drv = image.data();
    EXPECT_EQ(sb::ctvd_init(32), sb::DRV_BAD_IMAGE);
    image[8] ^= 1;
    image[12] &= ~(1u << 3); // an image without the init function
    EXPECT_EQ(sb::ctvd_init(32), sb::DRV_BAD_FUNCTION);
    EXPECT_EQ(sb::ctvd_drv_error(), sb::DRV_BAD_FUNCTION) << "what ShowError shows next";
    EXPECT_EQ(sb::ctvd_ext_error(), 0);
}

TEST_F(VoiceDriver, InitFindsNoCardWithoutAudioAndStartsNothingBeforeInit) {
    int handle = dos::creat("X.VOC");
    EXPECT_EQ(sb::ctvd_input(handle, 12000), sb::DRV_NOT_READY);
    host::headless::set_devices(false, false);
    EXPECT_EQ(sb::ctvd_init(32), sb::DRV_NO_CARD);
    EXPECT_EQ(sb::ctvd_drv_error(), sb::DRV_NO_CARD);
    host::headless::set_devices(false, true);
    ASSERT_EQ(sb::ctvd_init(32), 0);
    EXPECT_EQ(sb::ctvd_input(handle, 12000), sb::DRV_NO_INPUT)
        << "playback only: nothing to record from";
    EXPECT_EQ(sb::ct_voice_status, 0);
    dos::close(handle);
}

// Records through the driver while the test feeds the capture device and reads the file.
TEST_F(VoiceDriver, FileIsAValidVoiceFileWhileTheRecordingRuns) {
    ASSERT_EQ(sb::ctvd_init(32), 0);
    int handle = dos::creat("TEMP.VOC");
    ASSERT_EQ(sb::ctvd_input(handle, 12000), 0);
    EXPECT_NE(sb::ct_voice_status, 0);
    Bytes fed;
    for (int part = 0; part < 3; ++part) {
        Bytes more = ramp(3000 + 1000 * part, int(fed.size()));
        host::headless::push_capture(more);
        fed.insert(fed.end(), more.begin(), more.end());
        ASSERT_TRUE(eventually([&] { return read_file("TEMP.VOC") == recorded_voc(fed); }))
            << "after " << fed.size() << " samples the file is not header, block and terminator";
    }
    sb::ctvd_stop();
    ASSERT_TRUE(finished());
    EXPECT_EQ(read_file("TEMP.VOC"), recorded_voc(fed));
    EXPECT_EQ(sb::ctvd_drv_error(), 0);
    dos::close(handle);
}

// A block's length has 24 bits: a recording of more than 23 minutes goes on in a new block.
TEST_F(VoiceDriver, LongRecordingContinuesInANewSoundBlock) {
    const size_t full = 0xFFFFFF - 2;
    Bytes samples = ramp(full + 1000);
    host::headless::set_capture(samples);
    ASSERT_EQ(sb::ctvd_init(32), 0);
    int handle = dos::creat("LONG.VOC");
    ASSERT_EQ(sb::ctvd_input(handle, 12000), 0);
    ASSERT_TRUE(eventually([] { return sb::ct_voice_status == 0; }));
    dos::close(handle);
    Bytes expected = Voc()
                         .sound(173, Bytes(samples.begin(), samples.begin() + long(full)))
                         .sound(173, Bytes(samples.begin() + long(full), samples.end()))
                         .end()
                         .bytes;
    Bytes file = read_file("LONG.VOC");
    ASSERT_EQ(file.size(), expected.size());
    EXPECT_TRUE(file == expected);
}

TEST_F(VoiceDriver, RateComesFromTheCardsTimeConstant) {
    ASSERT_EQ(sb::ctvd_init(32), 0);
    struct {
        unsigned asked;
        uint8_t time_constant;
    } cases[] = {{12000, 173}, {8000, 131}, {22050, 211}};
    for (auto c : cases) {
        int handle = dos::creat("R.VOC");
        host::headless::set_capture({});
        ASSERT_EQ(sb::ctvd_input(handle, c.asked), 0);
        ASSERT_TRUE(finished());
        EXPECT_EQ(read_file("R.VOC")[30], c.time_constant) << c.asked << " Hz";
        dos::close(handle);
    }
}

// A full disk: the write that does not fit fails, the recording stops with the driver's
// write error and DOS's "disk full", and the file holds what was written before.
TEST_F(VoiceDriver, FullDiskStopsTheRecordingAndKeepsAValidFile) {
    ASSERT_EQ(sb::ctvd_init(32), 0);
    int handle = dos::creat("TEMP.VOC");
    ASSERT_EQ(sb::ctvd_input(handle, 12000), 0);
    Bytes first = ramp(2000);
    host::headless::push_capture(first);
    ASSERT_TRUE(eventually([&] { return read_file("TEMP.VOC") == recorded_voc(first); }));

    bool ended;
    {
        FileSizeLimit full(4000);
        host::headless::push_capture(ramp(5000, 2000));
        ended = finished();
    }

    ASSERT_TRUE(ended) << "the recording goes on after a failed write";
    EXPECT_EQ(sb::ctvd_drv_error(), sb::DRV_WRITE);
    EXPECT_EQ(sb::ctvd_ext_error(), dos::ERROR_DISK_FULL);
    Bytes file = read_file("TEMP.VOC");
    Bytes valid = recorded_voc(first);
    EXPECT_EQ(file, valid) << "length, samples and terminator as before the failed write, "
                              "and nothing after the terminator";
    dos::close(handle);
}

TEST_F(VoiceDriver, PlaysSoundSilenceAndRepeatBlocksAtTheirRates) {
    Bytes a = ramp(240), b = ramp(160, 50), c = ramp(50, 100);
    Voc voc;
    voc.sound(173, a).silence(100, 131).sound_rate(8000, b).repeat(2).sound(173, c).repeat_end();
    voc.block(5, {'h', 'i', 0}).end().sound(173, ramp(30)); // text skipped; nothing after the end
    write_file("PLAY.VOC", voc.bytes);
    Bytes expected = a;
    expected.insert(expected.end(), 100, 0x80);
    expected.insert(expected.end(), b.begin(), b.end());
    for (int pass = 0; pass < 3; ++pass)
        expected.insert(expected.end(), c.begin(), c.end());

    ASSERT_EQ(sb::ctvd_init(16), 0);
    sb::ctvd_speaker(1);
    int handle = dos::open("PLAY.VOC", dos::O_RDONLY);
    ASSERT_EQ(sb::ctvd_output(handle), 0);
    ASSERT_TRUE(finished());
    EXPECT_EQ(sb::ctvd_drv_error(), 0);
    EXPECT_EQ(host::headless::played(), expected);
    EXPECT_EQ(host::headless::played_rates(), (std::vector<int>{12048, 8000, 12048}));
    dos::close(handle);
}

// The device starts on a full queue: two seconds, or the whole of a shorter sound (in
// seconds). Started on the first samples written, a real device could take its first
// buffer part-filled and pad it with silence, a gap early in the picture.
class OutputStart : public VoiceDriver, public testing::WithParamInterface<size_t> {};

TEST_P(OutputStart, WaitsUntilTheQueueHoldsTwoSecondsOrAllThereIs) {
    const Bytes sound = ramp(GetParam() * 12048);
    write_file("PLAY.VOC", Voc().sound(173, sound).end().bytes);
    ASSERT_EQ(sb::ctvd_init(16), 0);
    sb::ctvd_speaker(1);
    int handle = dos::open("PLAY.VOC", dos::O_RDONLY);
    ASSERT_EQ(sb::ctvd_output(handle), 0);
    ASSERT_TRUE(eventually([] { return !host::headless::playback_starts().empty(); }));
    sb::ctvd_stop();
    ASSERT_TRUE(finished());
    const auto starts = host::headless::playback_starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_GE(starts[0], std::min(sound.size(), 2 * size_t(12048)));
    dos::close(handle);
}

INSTANTIATE_TEST_SUITE_P(Seconds, OutputStart, testing::Values(size_t(1), size_t(4)));

TEST_F(VoiceDriver, BreakLeavesAnEndlessLoopAndPauseHoldsTheOutput) {
    Bytes tail = ramp(40, 7);
    write_file(
        "LOOP.VOC",
        Voc().repeat(0xFFFF).sound(173, ramp(100)).repeat_end().sound(173, tail).end().bytes);
    ASSERT_EQ(sb::ctvd_init(16), 0);
    sb::ctvd_speaker(1);
    int handle = dos::open("LOOP.VOC", dos::O_RDONLY);
    ASSERT_EQ(sb::ctvd_output(handle), 0);
    ASSERT_TRUE(eventually([] { return host::headless::played().size() > 300; }));
    sb::ctvd_pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    size_t held = host::headless::played().size();
    size_t queued = host::current().playback_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(host::headless::played().size(), held) << "nothing more is sent while paused";
    EXPECT_GT(queued, 0u);
    EXPECT_EQ(host::current().playback_pending(), queued) << "the paused device played on";
    sb::ctvd_continue();
    sb::ctvd_break_loop(1);
    ASSERT_TRUE(finished()) << "the endless loop was not left";
    const Bytes& played = host::headless::played();
    ASSERT_GE(played.size(), tail.size());
    EXPECT_EQ(Bytes(played.end() - long(tail.size()), played.end()), tail);
    dos::close(handle);
}

// A send that ran to its end is let out: silence as long as the device's latency follows its
// last samples, and it ends once the device has taken that (closing drops what the device
// and the sound server still hold). A stop during that wait ends the send at once.
TEST_F(VoiceDriver, SendIsLetOutForTheDevicesLatencyUnlessStopped) {
    const Bytes sound = ramp(1205); // a tenth of a second
    write_file("PLAY.VOC", Voc().sound(173, sound).end().bytes);
    ASSERT_EQ(sb::ctvd_init(16), 0);
    sb::ctvd_speaker(1);
    int handle = dos::open("PLAY.VOC", dos::O_RDONLY);

    host::headless::set_playback_latency(std::chrono::milliseconds(300));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(sb::ctvd_output(handle), 0);
    ASSERT_TRUE(finished());
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400))
        << "the send ended before its let-out had been taken";
    Bytes expected = sound;
    expected.insert(expected.end(), 12048 * 300 / 1000, 0x80);
    EXPECT_EQ(host::headless::played(), expected);

    // a latency the test would never outwait
    host::headless::set_playback_latency(std::chrono::minutes(1));
    ASSERT_EQ(sb::ctvd_output(handle), 0);
    ASSERT_TRUE(eventually([&] { return host::headless::played().size() > 2 * expected.size(); }))
        << "no let-out";
    sb::ctvd_stop();
    EXPECT_TRUE(finished()) << "the stop waited for the let-out";
    dos::close(handle);
}

// A gigabyte of sound blocks (a sparse file): played from the open file as it goes, so
// it starts at once, Esc stops it, and the memory in use does not grow with the file.
TEST_F(VoiceDriver, PlaysAHugeFileFromDiskWithBoundedMemory) {
    {
        std::ofstream huge("HUGE.VOC", std::ios::binary);
        auto put = [&huge](const auto& bytes) {
            huge.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        };
        const uint32_t samples = sb::voc::kMaxBlockLength - 2;
        put(sb::voc::file_header());
        for (int block = 0; block < 64; ++block) {
            put(sb::voc::sound_block_header(samples, 173));
            huge.seekp(samples, std::ios::cur);
        }
        put(Bytes{sb::voc::END});
    }
    rusage before;
    getrusage(RUSAGE_SELF, &before);
    ASSERT_EQ(sb::ctvd_init(16), 0);
    sb::ctvd_speaker(1);
    int handle = dos::open("HUGE.VOC", dos::O_RDONLY);
    ASSERT_EQ(sb::ctvd_output(handle), 0);
    ASSERT_TRUE(eventually([] { return host::headless::played().size() > 1000; }));
    sb::ctvd_stop();
    ASSERT_TRUE(finished());
    dos::close(handle);
    rusage after;
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes more at the peak";
}

TEST_F(VoiceDriver, OutputRefusesWhatIsNoVoiceFileAndStopsAtOnce) {
    write_file("NOTVOC.VOC", Bytes(100, 'x'));
    ASSERT_EQ(sb::ctvd_init(16), 0);
    int handle = dos::open("NOTVOC.VOC", dos::O_RDONLY);
    EXPECT_EQ(sb::ctvd_output(handle), sb::DRV_NOT_VOICE_FILE);
    dos::close(handle);
    write_file("LONG.VOC", Voc().sound(173, Bytes(12048 * 10, 0x90)).end().bytes);
    handle = dos::open("LONG.VOC", dos::O_RDONLY);
    ASSERT_EQ(sb::ctvd_output(handle), 0);
    sb::ctvd_stop();
    ASSERT_TRUE(finished());
    // What was queued before the stop (up to two seconds) is all that was handed over.
    EXPECT_LT(host::headless::played().size(), 3 * 12048u)
        << "a ten-second file played on after stop";
    dos::close(handle);
}
