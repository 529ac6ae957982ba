// The receiver: windows as values from both decoders, the turn, and the files they make,
// against what the program itself paints and saves through the DOS's folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "audio/voc_writer.h"
#include "decode_fixtures.h"
#include "demod_signals.h"
#include "platform/dos/dos.h"
#include "platform/gxkit/gxkit.h"
#include "platform/vga/vga.h"
#include "receiver/receiver.h"
#include "src/files/pcx_pix.h"
#include "src/ui/util.h"
#include "test_support.h"
#include "tests/tools/paletted_png.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;
using Bytes = std::vector<uint8_t>;

Bytes scene_signal() {
    return demod_signals::signal(demod_signals::scene(), {});
}

receiver::Window screen_window() {
    receiver::Window window;
    window.entries = test_support::area(demod::window_left, demod::window_top,
                                        demod::window_left + demod::window_size - 1,
                                        demod::window_top + demod::window_size - 1);
    window.palette = vga::screen().dac;
    return window;
}

// A window whose rows are told apart by their entries: row y holds 16 + y % 64 (the last
// row 80, which no line position holds).
receiver::Window numbered_rows() {
    receiver::Window window;
    for (int y = 0; y < receiver::Window::size; ++y)
        std::fill_n(window.entries.begin() + y * receiver::Window::size, receiver::Window::size,
                    uint8_t(y == 256 ? 80 : 16 + y % 64));
    window.palette = receiver::gray_scale_palette();
    return window;
}

// The robust demodulator's window of the samples, from their own lock alone.
std::optional<receiver::Window> decode_robust(const Bytes& samples,
                                              const receiver::Settings& settings,
                                              std::string& error,
                                              demod::Picture* measured = nullptr) {
    bool classic_used = true;
    auto window = receiver::decode_robust(audio_input::pull_from(samples), demod_signals::rate,
                                          settings, classic_used, error, measured);
    EXPECT_FALSE(classic_used);
    return window;
}

uint8_t row_entry(const receiver::Window& window, int y) {
    return window.entries[size_t(y) * receiver::Window::size];
}

TEST(Receiver, GrayScalePaletteIsTheOneTheProgramSets) {
    test_support::headless_screen();
    qv::toggle_gray_scale();
    EXPECT_EQ(vga::screen().dac, receiver::gray_scale_palette());
}

// The decoder run on a memory file paints what it paints from TEMP.VOC in its folder,
// as F2 does, with the palette it sets; the samples and the same voice file on disk give
// the same window.
TEST(Receiver, ClassicWindowIsWhatTheProgramPaints) {
    const test_support::DosRoot folder;
    const Bytes samples = scene_signal();
    const Bytes voc = voc_fixture::voc_file_in_blocks(samples, demod_signals::rate);
    write_file(folder.path() / "TEMP.VOC", voc);
    test_support::headless_screen();
    decode_fixtures::reset_decoder_state();
    std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "TEMP.VOC");
    qv::pix64();
    const receiver::Window painted = screen_window();

    std::string error;
    const auto from_samples = receiver::decode_classic(samples, demod_signals::rate, {}, error);
    ASSERT_TRUE(from_samples) << error;
    EXPECT_EQ(from_samples->entries, painted.entries);
    EXPECT_EQ(from_samples->palette, painted.palette);
    EXPECT_EQ(from_samples->palette, receiver::gray_scale_palette());
    const auto from_file = receiver::decode_classic(folder.path() / "TEMP.VOC", {}, error);
    ASSERT_TRUE(from_file) << error;
    EXPECT_EQ(from_file->entries, painted.entries);
}

// Each decode starts afresh: what one decode carries (sync counts, half-cycle times) and
// the settings of the one before do not reach the next.
TEST(Receiver, SettingsArePassedAndNothingCarriesOver) {
    const Bytes samples = scene_signal();
    std::string error;
    const auto first = receiver::decode_classic(samples, demod_signals::rate, {}, error);
    const auto darker =
        receiver::decode_classic(samples, demod_signals::rate, {1350, 1400, 12}, error);
    const auto again = receiver::decode_classic(samples, demod_signals::rate, {}, error);
    ASSERT_TRUE(first && darker && again) << error;
    EXPECT_NE(darker->entries, first->entries);
    EXPECT_EQ(again->entries, first->entries);
    const auto robust = decode_robust(samples, {}, error);
    const auto robust_darker = decode_robust(samples, {1350, 1400, 12}, error);
    ASSERT_TRUE(robust && robust_darker) << error;
    EXPECT_NE(robust_darker->entries, robust->entries);
}

TEST(Receiver, RobustWindowIsTheDemodulatorsWithTheGrayScale) {
    const Bytes samples = scene_signal();
    std::string error;
    demod::Picture measured;
    const auto window = decode_robust(samples, {}, error, &measured);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(window->entries, demod::robust_window(samples, demod_signals::rate, {}));
    EXPECT_EQ(window->palette, receiver::gray_scale_palette());
    EXPECT_TRUE(measured.locked);
    EXPECT_EQ(measured.window, window->entries);
}

// What was measured, as the list and the PNG's text write it: nothing claimed without a lock.
TEST(Receiver, MeasuresAreWrittenWithTheirUnits) {
    demod::Picture measured;
    measured.snr_db = 23.44;
    measured.offset_hz = -12.04;
    measured.clock_ppm = 150.4;
    measured.header = true;
    const receiver::Measures unlocked = receiver::measures_of(measured);
    EXPECT_EQ(
        std::vector({unlocked.snr_db, unlocked.offset_hz, unlocked.clock_ppm, unlocked.header}),
        std::vector<std::string>(4, "-"));
    EXPECT_TRUE(receiver::measured_text(measured).empty());
    measured.locked = true;
    const receiver::Measures m = receiver::measures_of(measured);
    EXPECT_EQ(std::vector({m.snr_db, m.offset_hz, m.clock_ppm, m.header}),
              std::vector<std::string>({"23.4", "-12.0", "+150", "yes"}));
    const std::vector<host::PngText> text = receiver::measured_text(measured);
    std::vector<std::string> written;
    for (const auto& t : text)
        written.push_back(t.keyword + ": " + t.text);
    EXPECT_EQ(written,
              std::vector<std::string>({"SNR: 23.4 dB", "Frequency Offset: -12.0 Hz",
                                        "Clock Error: +150 ppm", "Calibration Header: yes"}));
}

// Nothing decoded is an error with its cause, never a blank window.
struct NothingCase {
    const char* name;
    Bytes voc; // empty: no samples at all
    receiver::Demod demod;
    const char* cause;
};

void PrintTo(const NothingCase& c, std::ostream* os) {
    *os << c.name;
}

class NothingDecoded : public testing::TestWithParam<NothingCase> {};

TEST_P(NothingDecoded, IsAnError) {
    const NothingCase& c = GetParam();
    std::string error;
    std::optional<receiver::Window> window;
    if (c.demod == receiver::Demod::robust)
        window = decode_robust({}, {}, error);
    else if (c.voc.empty())
        window = receiver::decode_classic(Bytes{}, demod_signals::rate, {}, error);
    else {
        const test_support::DosRoot folder;
        write_file(folder.path() / "IN.VOC", c.voc);
        window = receiver::decode_classic(folder.path() / "IN.VOC", {}, error);
    }
    EXPECT_FALSE(window);
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
}

Bytes text_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

INSTANTIATE_TEST_SUITE_P(
    Receiver, NothingDecoded,
    testing::Values(NothingCase{"no samples", {}, receiver::Demod::classic, "no sound"},
                    NothingCase{"no samples robust", {}, receiver::Demod::robust, "no sound"},
                    NothingCase{"a voice file without sound", voc_fixture::voc_header(),
                                receiver::Demod::classic, "nothing was decoded"},
                    NothingCase{
                        "a voice file of silence",
                        voc_fixture::voc_file_in_blocks(Bytes(40000, 128), demod_signals::rate),
                        receiver::Demod::classic, "nothing was decoded"},
                    NothingCase{"text", text_bytes("hello, this is not a voice file at all"),
                                receiver::Demod::classic, "nothing was decoded"}));

TEST(Receiver, AMissingVoiceFileIsAnErrorWithItsCause) {
    std::string error;
    EXPECT_FALSE(receiver::decode_classic(fs::path("/nonexistent/IN.VOC"), {}, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// Position 1 comes to the top, the others follow; position 0 comes last, kept or cleared.
// The row below the line positions stays.
TEST(Receiver, FirstLineOnTopTurnsTheLinePositions) {
    const receiver::Window window = numbered_rows();
    for (const bool keep_last : {false, true}) {
        const receiver::Window turned = receiver::first_line_on_top(window, keep_last);
        for (int y = 0; y < 254; ++y)
            EXPECT_EQ(row_entry(turned, y), 16 + (y + 2) % 64) << y;
        EXPECT_EQ(row_entry(turned, 254), keep_last ? 16 : 0);
        EXPECT_EQ(row_entry(turned, 255), keep_last ? 17 : 0);
        EXPECT_EQ(row_entry(turned, 256), 80);
        EXPECT_EQ(turned.palette, window.palette);
    }
}

// PNG: pixel values are the entries, the palette the window's in 8 bits.
TEST(Receiver, PngHoldsTheEntriesAndThePalette) {
    const test_support::DosRoot folder;
    receiver::Window window = numbered_rows();
    window.palette[20] = {63, 0, 31};
    write_file(folder.path() / "w.png", receiver::encode(window, receiver::Format::png));
    PalettedPng png;
    std::string error;
    ASSERT_TRUE(read_paletted_png(folder.path() / "w.png", png, error)) << error;
    EXPECT_EQ(png.width, 257u);
    EXPECT_EQ(png.height, 257u);
    EXPECT_EQ(png.indices, window.entries);
    ASSERT_EQ(png.palette.size(), 256u);
    EXPECT_EQ(png.palette[20].red, 255);
    EXPECT_EQ(png.palette[20].green, 0);
    EXPECT_EQ(png.palette[20].blue, 125); // (31 * 255 + 31) / 63
    EXPECT_TRUE(png.text.empty());
}

// Text given goes into tEXt chunks, in order, keywords of several words as well; the
// pixels stay as they are, and PCX, which has no place for it, is the same without it.
TEST(Receiver, PngCarriesTheTextGiven) {
    const test_support::DosRoot folder;
    const receiver::Window window = numbered_rows();
    const receiver::Text text{{"Creation Time", "2026-12-14T03:32:29Z"}, {"SNR", "23.4 dB"}};
    fs::path target = folder.path() / "w.png";
    std::string error;
    ASSERT_TRUE(receiver::save(window, target, receiver::Format::png, false, error, text)) << error;
    PalettedPng png;
    ASSERT_TRUE(read_paletted_png(target, png, error)) << error;
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Creation Time", "2026-12-14T03:32:29Z"}, {"SNR", "23.4 dB"}};
    EXPECT_EQ(png.text, expected);
    EXPECT_EQ(png.indices, window.entries);
    EXPECT_EQ(receiver::encode(window, receiver::Format::pcx, text),
              receiver::encode(window, receiver::Format::pcx));
}

// PCX: the bytes the program's own save writes to a file of its folder right after the
// decode, the picture on its screen.
TEST(Receiver, PcxIsWhatTheProgramSaves) {
    const test_support::DosRoot folder;
    std::string error;
    const auto window = receiver::decode_classic(scene_signal(), demod_signals::rate, {}, error);
    ASSERT_TRUE(window) << error;
    uint8_t work_area[10000];
    gx::gxSetBuffer(work_area, sizeof work_area);
    qv::gxtype = 37;
    std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "SAVED.PCX");
    qv::pcx_save();
    ASSERT_EQ(qv::retcode, 0);

    const Bytes encoded = receiver::encode(*window, receiver::Format::pcx);
    ASSERT_GT(encoded.size(), 128u + 769u);
    EXPECT_EQ(encoded, read_file(folder.path() / "SAVED.PCX"));
    EXPECT_FALSE(fs::exists(folder.path() / "OUT.PCX"));
}

TEST(Receiver, SaveKeepsAnExistingFileWhenAsked) {
    const test_support::DosRoot folder;
    const receiver::Window window = numbered_rows();
    test_support::write_text(folder.path() / "w.png", "mine");
    fs::path target = folder.path() / "w.png";
    std::string error;
    ASSERT_TRUE(receiver::save(window, target, receiver::Format::png, true, error)) << error;
    EXPECT_EQ(target, folder.path() / "w-2.png");
    EXPECT_EQ(test_support::read_text(folder.path() / "w.png"), "mine");
    EXPECT_EQ(read_file(target), receiver::encode(window, receiver::Format::png));
    target = folder.path() / "w.png";
    ASSERT_TRUE(receiver::save(window, target, receiver::Format::pcx, false, error)) << error;
    EXPECT_EQ(read_file(target), receiver::encode(window, receiver::Format::pcx));
}

} // namespace
