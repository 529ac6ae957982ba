// LoadDriver: where it looks, what it prints, how much DOS memory it takes and gives back.
#include "platform/dos/dos.h"
#include "src/sound/loaddrv.h"
#include "tests/unit/sound_support.h"

using namespace sound_test;

namespace {

// Each test runs in the SoundCard folder with a copy of the staged CTVDSK.DRV and BLASTER set;
// tear-down unloads the driver before the base fixture clears the environment.
class LoadDriver : public SoundCard {
  protected:
    void TearDown() override {
        qv::UnloadDriver();
        SoundCard::TearDown();
    }
    // Loads and returns the image's first bytes as text ("" for null) and what went to stdout.
    std::pair<std::string, std::string> load() {
        testing::internal::CaptureStdout();
        uint8_t* image = qv::LoadDriver("CTVDSK.DRV");
        std::string printed = testing::internal::GetCapturedStdout();
        // Only the first four bytes are turned into text, matching the four-letter markers the
        // tests write, for example "DRV1" from the SOUND folder's copy.
        return {image ? std::string(reinterpret_cast<char*>(image), 4) : "", printed};
    }
    // A request for 0xFFFF paragraphs cannot be met, so allocmem returns the size of the largest
    // free block in paragraphs instead of -1; the segment is not used.
    static unsigned largest_free() {
        unsigned seg;
        return unsigned(dos::allocmem(0xFFFF, &seg));
    }
};

// The two files carry different markers, so the text returned shows which folder was read: SOUND's
// DRV subfolder first, then the current folder.
TEST_F(LoadDriver, PrefersTheSoundDriverDirectoryThenTheCurrentOne) {
    std::filesystem::create_directories("SB16/DRV");
    write_file("SB16/DRV/CTVDSK.DRV", {'D', 'R', 'V', '1'});
    write_file("CTVDSK.DRV", {'C', 'U', 'R', '1'});
    setenv("SOUND", "SB16", 1);
    EXPECT_EQ(load(), std::make_pair(std::string("DRV1"), std::string()));
    qv::UnloadDriver();
    // SOUND names a folder without the driver, so the lookup falls back to the current folder and
    // prints nothing.
    setenv("SOUND", "ELSEWHERE", 1);
    EXPECT_EQ(load(), std::make_pair(std::string("CUR1"), std::string()))
        << "missing there: no message";
    qv::UnloadDriver();
    setenv("SOUND", "SB16\\", 1); // two backslashes before DRV: found all the same on Linux
    EXPECT_EQ(load().first, "DRV1");
    qv::UnloadDriver();
    setenv("SOUND", std::string(90, 'S').c_str(), 1); // too long for the path buffer
    // An overlong SOUND is not reported either; the current folder's copy is loaded.
    EXPECT_EQ(load(), std::make_pair(std::string("CUR1"), std::string()));
}

// The file is written in lower case, yet no missing-file message is expected, so it must be found;
// its empty read then fails silently.
TEST_F(LoadDriver, ReportsAMissingFileAndFailsQuietlyOnAnEmptyOne) {
    std::filesystem::remove("CTVDSK.DRV");
    EXPECT_EQ(load(), std::make_pair(std::string(), std::string("Driver file does not exist.\n")));
    // Measured before the empty file is loaded, so the check after it shows whether the block
    // taken for the read came back.
    unsigned before = largest_free();
    write_file("ctvdsk.drv", {});
    EXPECT_EQ(load(), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(largest_free(), before) << "the block of a failed read is given back";
}

// Sizes round up to 16-byte paragraphs: 1 and 16 bytes take one, 17 and 32 take two, and 65520
// bytes, the largest multiple of 16 below 65536, take 4095.
TEST_F(LoadDriver, TakesWholeParagraphsAndGivesThemBack) {
    unsigned before = largest_free();
    struct {
        size_t bytes;
        unsigned paragraphs;
    } cases[] = {{1, 1}, {16, 1}, {17, 2}, {32, 2}, {65520, 4095}};
    for (auto c : cases) {
        write_file("CTVDSK.DRV", Bytes(c.bytes, 'x'));
        ASSERT_EQ(load().second, "");
        EXPECT_EQ(before - largest_free(), c.paragraphs) << c.bytes << " bytes";
        qv::UnloadDriver();
        EXPECT_EQ(largest_free(), before);
    }
}

// 65521 bytes would need 4096 paragraphs, 65536 bytes, which no 16-bit byte count holds.
TEST_F(LoadDriver, RefusesAFileTooLargeForItsSixteenBitSize) {
    write_file("CTVDSK.DRV", Bytes(65521, 'x'));
    EXPECT_EQ(load(), std::make_pair(std::string(), std::string("Memory allocation error.\n")));
    // 65552 bytes cut to 16 bits would be 16, one paragraph, so only the full size is refused.
    write_file("CTVDSK.DRV", Bytes(65536 + 16, 'x')); // its low 16 bits alone would look small
    EXPECT_EQ(load().second, "Memory allocation error.\n");
}

// All free memory is taken first in 4096-paragraph blocks, then one paragraph at a time, so the
// driver's allocation is refused; the blocks are freed afterwards.
TEST_F(LoadDriver, ReportsMemoryDosRefuses) {
    std::vector<unsigned> taken;
    for (unsigned seg; dos::allocmem(4096, &seg) == -1;)
        taken.push_back(seg);
    for (unsigned seg; dos::allocmem(1, &seg) == -1;)
        taken.push_back(seg);
    EXPECT_EQ(load(), std::make_pair(std::string(), std::string("Memory allocation error.\n")));
    for (unsigned seg : taken)
        dos::freemem(seg);
}

TEST(DosReadDrv, StoresTheCountOrZeroOnAnError) {
    test_support::TempFolder folder;
    write_file("D.BIN", {1, 2, 3});
    int handle = dos::open("D.BIN", dos::O_RDONLY);
    uint8_t buffer[8];
    // Starts at 99 so a count that was never written would show.
    uint16_t count = 99;
    EXPECT_EQ(qv::DosReadDrv(handle, buffer, 8, &count), 3);
    EXPECT_EQ(count, 3);
    dos::close(handle);
    // The handle was closed just above, so the read fails and must still overwrite the count with
    // 0.
    EXPECT_EQ(qv::DosReadDrv(handle, buffer, 8, &count), 0);
    EXPECT_EQ(count, 0);
}

} // namespace
