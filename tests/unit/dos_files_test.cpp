// DOS services over a temporary folder as the DOS's root: name rules, handles, errors,
// rename, search, and in-memory files.
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh folder of its own, which is the DOS's root; the files it makes
// and reads by name are that folder's.
class DosFolder : public testing::Test {
  protected:
    // Lists the folder's entries sorted by byte order, so a comparison does not depend on the
    // order the directory hands them out; in byte order upper-case names come before lower-case
    // ones, which is why "SKY1.PCX" is listed before "temp.voc".
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path at(const std::string& name) const { return folder / name; }
    void write_text(const std::string& name, const std::string& text = "") const {
        test_support::write_text(at(name), text);
    }
    std::string read_text(const std::string& name) const {
        return test_support::read_text(at(name));
    }
    // Declared before `folder`, which is a reference into it: members are built in declaration
    // order, so swapping the two lines would bind `folder` to a root not yet made.
    test_support::DosRoot root;
    const fs::path& folder = root.path();
};

// ---- name rules -------------------------------------------------------------------

struct NameCase {
    // The name as the program passes it; it may have trailing blanks, backslashes or any case.
    const char* dos_name;
    // The path expected back, with '/' between parts and the case of what is on disk.
    const char* linux_path; // in the folder
    bool absolute;          // the DOS name is given with the folder in front, SOUND style
};

// Lets the test framework print only the DOS name when a case fails, instead of the struct's raw
// bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.dos_name << '"';
}

class DosNames : public DosFolder, public testing::WithParamInterface<NameCase> {};

TEST_P(DosNames, ResolvesByDosRules) {
    // Three spellings of case.txt stand side by side, so the table can show how a choice is made
    // among several names that differ only in case.
    for (const char* name :
         {"temp.voc", "Mixed.Pcx", "Drv/ctvdsk.drv", "case.txt", "Case.txt", "CASE.TXT"})
        write_text(name);
    const NameCase& c = GetParam();
    // An absolute case puts the folder's own path in front, e.g. folder + "\\DRV\\CTVDSK.DRV"; the
    // rest of the name is resolved by the same rules as a relative one.
    std::string name = c.absolute ? folder.string() + c.dos_name : c.dos_name;
    EXPECT_EQ(dos::resolve(name.c_str()), (folder / c.linux_path).string());
}

// The table shows that trailing blanks are dropped, that '\\', doubled '\\' and '/' all separate
// parts, and that a name not on disk comes back upper-cased: under the existing folder's own
// spelling ("Drv/NEW.VOC") or under a missing folder kept as given ("nodir/NEW.VOC"). For
// "case.TXT" no spelling matches exactly, and "CASE.TXT" sorts before "Case.txt" and "case.txt".
INSTANTIATE_TEST_SUITE_P(
    Table, DosNames,
    testing::Values(NameCase{"TEMP.VOC     ", "temp.voc", false},
                    NameCase{"mixed.pcx", "Mixed.Pcx", false},
                    NameCase{"DRV\\CTVDSK.DRV", "Drv/ctvdsk.drv", false},
                    NameCase{"drv\\\\ctvdsk.drv", "Drv/ctvdsk.drv", false},
                    NameCase{"drv/CTVDSK.DRV", "Drv/ctvdsk.drv", false},
                    NameCase{"new.voc", "NEW.VOC", false},
                    NameCase{"drv\\new.voc  ", "Drv/NEW.VOC", false},
                    NameCase{"nodir\\new.voc", "nodir/NEW.VOC", false},
                    NameCase{"Case.txt", "Case.txt", false}, // the exact spelling wins
                    NameCase{"case.TXT", "CASE.TXT", false}, // else the first in byte order
                    NameCase{"\\DRV\\CTVDSK.DRV", "Drv/ctvdsk.drv", true},
                    NameCase{"\\\\DRV\\CTVDSK.DRV", "Drv/ctvdsk.drv", true},
                    NameCase{"/drv/ctvdsk.drv", "Drv/ctvdsk.drv", true}));

TEST_F(DosFolder, CreatMakesUpperCaseNamesAndTruncatesExistingFilesOfAnyCase) {
    write_text("temp.voc", "old recording");
    // The blanks after the name are dropped and the existing lower-case file is found and emptied,
    // keeping its spelling; the second creat finds nothing and so makes an upper-case name.
    int h = dos::creat("TEMP.VOC     ");
    // Handles start at 5 because the numbers below are the standard devices'.
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos::filelength(h), 0);
    EXPECT_EQ(dos::write(h, "new", 3), 3);
    EXPECT_EQ(dos::close(h), 0);
    h = dos::creat("sky1.pcx");
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos::close(h), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"SKY1.PCX", "temp.voc"}));
    EXPECT_EQ(read_text("temp.voc"), "new");
}

// Positions traced: reading 4 leaves it at 4; "ab" overwrites bytes 4 and 5 and leaves it at 6;
// the next read gets the 4 bytes left and the one after it gets 0; seeking to 2 and writing "C"
// gives "01C3ab6789" at position 3; +1 from there is 4 (the 'a'); -1 from the end is 9.
TEST_F(DosFolder, ReadsAndWritesThroughHandles) {
    write_text("data.bin", "0123456789");
    int h = dos::open("DATA.BIN", dos::O_RDWR | dos::O_BINARY);
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos::filelength(h), 10);
    char buf[16] = {};
    EXPECT_EQ(dos::read(h, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(dos::write(h, "ab", 2), 2);        // at the file position, as DOS does
    EXPECT_EQ(dos::read(h, buf, sizeof buf), 4); // a short count at the end is no error
    EXPECT_EQ(dos::read(h, buf, sizeof buf), 0);
    EXPECT_EQ(dos::lseek(h, 2, 0), 2);
    EXPECT_EQ(dos::write(h, "C", 1), 1);
    EXPECT_EQ(dos::lseek(h, 1, 1), 4);
    EXPECT_EQ(dos::read(h, buf, 1), 1);
    EXPECT_EQ(buf[0], 'a');
    EXPECT_EQ(dos::lseek(h, -1, 2), 9);
    EXPECT_EQ(dos::close(h), 0);
    EXPECT_EQ(read_text("data.bin"), "01C3ab6789");
}

TEST_F(DosFolder, WritingNothingEndsTheFileAtThePosition) {
    write_text("data.bin", "0123456789");
    // Opened without the binary flag, yet the count and the contents show no text translation.
    int h = dos::open("data.bin", dos::O_RDWR);
    EXPECT_EQ(dos::lseek(h, 4, 0), 4);
    // A zero count does not write; it cuts the file off at the position, so 10 bytes become 4.
    EXPECT_EQ(dos::write(h, "", 0), 0);
    EXPECT_EQ(dos::filelength(h), 4);
    EXPECT_EQ(dos::close(h), 0);
    EXPECT_EQ(read_text("data.bin"), "0123");
}

TEST_F(DosFolder, ReadOnlyHandleRefusesWrites) {
    write_text("data.bin", "x");
    int h = dos::open("data.bin", dos::O_RDONLY);
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos::write(h, "y", 1), -1);
    EXPECT_EQ(dos::extended_error(), dos::ERROR_INVALID_HANDLE); // EBADF on Linux
    dos::close(h);
}

// The owner's write bit off is DOS's read-only attribute: it binds root too.
TEST_F(DosFolder, ReadOnlyFileOpensForReadingOnlyAndStaysAsItWas) {
    write_text("kept.voc", "old recording");
    ::chmod(at("kept.voc").c_str(), 0444);
    // Each of the three ways to open for writing must fail with access denied, and none of them
    // may empty the file on the way.
    const std::pair<const char*, std::function<int()>> writers[] = {
        {"creat", [] { return dos::creat("KEPT.VOC"); }},
        {"open read-write", [] { return dos::open("KEPT.VOC", dos::O_RDWR); }},
        {"open write-only", [] { return dos::open("KEPT.VOC", dos::O_WRONLY); }}};
    for (const auto& [what, open_for_writing] : writers) {
        EXPECT_EQ(open_for_writing(), -1) << what;
        EXPECT_EQ(dos::extended_error(), dos::ERROR_ACCESS_DENIED) << what;
    }
    EXPECT_EQ(read_text("kept.voc"), "old recording");
    // Reading is still allowed, so the refusal above comes from the access asked for, not from the
    // file.
    const int h = dos::open("KEPT.VOC", dos::O_RDONLY);
    ASSERT_GE(h, 5);
    dos::close(h);
}

// Fifteen handles fit, numbered 5 through 19; the sixteenth open fails with too many open files.
TEST_F(DosFolder, HandlesRunOutAtFifteenAndComeBackWhenClosed) {
    write_text("a.txt");
    std::vector<int> handles;
    for (int i = 0; i < 15; ++i)
        handles.push_back(dos::open("a.txt", dos::O_RDONLY));
    EXPECT_EQ(handles.front(), 5);
    EXPECT_EQ(handles.back(), 19);
    EXPECT_EQ(dos::open("a.txt", dos::O_RDONLY), -1);
    EXPECT_EQ(dos::extended_error(), dos::ERROR_TOO_MANY_OPEN_FILES);
    // Closing handle 8 (the fourth) frees that number, and the next open is handed it again.
    EXPECT_EQ(dos::close(handles[3]), 0);
    EXPECT_EQ(dos::open("a.txt", dos::O_RDONLY), handles[3]);
    // Every handle is closed, so the test leaves no open handle behind.
    for (int h : handles)
        EXPECT_EQ(dos::close(h), 0);
}

// ---- failures and their DOS extended errors ------------------------------------------

struct FailureCase {
    // Names the generated test.
    const char* what;
    // Must return -1; the test then reads the DOS extended error it left.
    std::function<int()> call;
    int dos_error;
};

// Each case starts in a folder with exists.txt, other.txt and subdir, made just before the call.
class DosFailures : public DosFolder, public testing::WithParamInterface<FailureCase> {};

TEST_P(DosFailures, FailWithTheirDosError) {
    write_text("exists.txt", "x");
    write_text("other.txt", "y");
    fs::create_directory(at("subdir"));
    EXPECT_EQ(GetParam().call(), -1);
    EXPECT_EQ(dos::extended_error(), GetParam().dos_error);
}

// Scratch memory handed to the bad-handle read and write calls.
char buffer[4];

// Opens a real file so that only the seek's arguments can be at fault; the long result is narrowed
// to the int a FailureCase returns.
int seek_in_file(long offset, int whence) {
    int h = dos::open("exists.txt", dos::O_RDONLY);
    int result = int(dos::lseek(h, offset, whence));
    dos::close(h);
    return result;
}

// Going through a file as if it were a folder fails with the same code as a missing folder; a
// rename onto a name that differs only in case from an existing file fails as it does onto the
// exact name.
INSTANTIATE_TEST_SUITE_P(
    Table, DosFailures,
    testing::Values(
        FailureCase{"OpenMissingFile", [] { return dos::open("missing.txt", 0); }, 2},
        FailureCase{"OpenInMissingDirectory", [] { return dos::open("nodir\\a.txt", 0); }, 3},
        FailureCase{"OpenThroughAFile", [] { return dos::open("exists.txt\\a.txt", 0); }, 3},
        FailureCase{"OpenDirectory", [] { return dos::open("SUBDIR", 0); }, 5},
        FailureCase{"OpenBadAccessCode", [] { return dos::open("exists.txt", 3); }, 12},
        FailureCase{"CreatOverDirectory", [] { return dos::creat("subdir"); }, 5},
        FailureCase{"CreatInMissingDirectory", [] { return dos::creat("nodir\\a.txt"); }, 3},
        FailureCase{"ReadBadHandle", [] { return dos::read(4, buffer, 1); }, 6},
        FailureCase{"WriteBadHandle", [] { return dos::write(20, buffer, 1); }, 6},
        FailureCase{"CloseUnopenedHandle", [] { return dos::close(7); }, 6},
        FailureCase{"SeekBadHandle", [] { return int(dos::lseek(9, 0, 0)); }, 6},
        FailureCase{"SeekBadOrigin", [] { return seek_in_file(0, 3); }, 1},
        FailureCase{"SeekBeforeStart", [] { return seek_in_file(-1, 0); }, 131},
        FailureCase{"LengthBadHandle", [] { return int(dos::filelength(-1)); }, 6},
        FailureCase{"UnlinkMissing", [] { return dos::unlink("missing.txt"); }, 2},
        FailureCase{"UnlinkDirectory", [] { return dos::unlink("subdir"); }, 5},
        FailureCase{"RenameMissing", [] { return dos::rename("missing.txt", "new.txt"); }, 2},
        FailureCase{"RenameOntoExisting", [] { return dos::rename("exists.txt", "other.txt"); },
                    80},
        FailureCase{"RenameOntoOtherCase", [] { return dos::rename("exists.txt", "OTHER.TXT"); },
                    80},
        FailureCase{"RenameIntoMissingDir", [] { return dos::rename("exists.txt", "no\\n.txt"); },
                    3}),
    [](const testing::TestParamInfo<FailureCase>& param) { return param.param.what; });

// Neither the other case nor the exact name of an existing file may be renamed onto; both files
// keep their contents, and a rename to a free name takes the new name as spelled.
TEST_F(DosFolder, RenameNeverOverwrites) {
    write_text("temp.voc", "recording");
    write_text("SKY.VOC", "kept");
    EXPECT_EQ(dos::rename("TEMP.VOC", "sky.voc"), -1);
    EXPECT_EQ(dos::rename("TEMP.VOC", "SKY.VOC"), -1);
    EXPECT_EQ(read_text("SKY.VOC"), "kept");
    EXPECT_EQ(read_text("temp.voc"), "recording");
    EXPECT_EQ(dos::rename("TEMP.VOC", "Q.VOC"), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Q.VOC", "SKY.VOC"}));
    EXPECT_EQ(read_text("Q.VOC"), "recording");
}

// The name on disk is lower case while the call spells it in upper case.
TEST_F(DosFolder, UnlinkFindsTheNameInAnyCase) {
    write_text("qv.cfg");
    EXPECT_EQ(dos::unlink("QV.CFG"), 0);
    EXPECT_TRUE(entries().empty());
}

// The value comes straight from the process environment: once it is unset the call returns null.
TEST(DosEnvironment, GetenvReadsTheEnvironment) {
    ::setenv("QV8_DOS_TEST", "A220 I5 D1 T4", 1);
    EXPECT_STREQ(dos::getenv("QV8_DOS_TEST"), "A220 I5 D1 T4");
    ::unsetenv("QV8_DOS_TEST");
    EXPECT_EQ(dos::getenv("QV8_DOS_TEST"), nullptr);
}

// ---- wildcards and 8.3 names --------------------------------------------------------

struct WildcardCase {
    // A DOS pattern; trailing blanks are ignored.
    const char* pattern;
    const char* name;
    // Whether `name` is found by `pattern`.
    bool matches;
};

void PrintTo(const WildcardCase& c, std::ostream* os) {
    *os << c.pattern << (c.matches ? " matches " : " does not match ") << c.name;
}

class DosWildcard : public testing::TestWithParam<WildcardCase> {};

TEST_P(DosWildcard, MatchesByDosRules) {
    const WildcardCase& c = GetParam();
    EXPECT_EQ(dos::detail::wildcard_match(c.pattern, c.name), c.matches);
}

// A name is matched only if it is a valid 8.3 name: a ninth character before the dot, a name
// starting with a dot, a second dot or a blank each make it fail. A pattern without a dot stands
// for an empty extension, so "ABC" does not find "ABC.TXT", while a lone "*" finds names with or
// without one.
INSTANTIATE_TEST_SUITE_P(
    Table, DosWildcard,
    testing::Values(WildcardCase{"*.voc", "TEMP.VOC", true},
                    WildcardCase{"*.voc", "temp.voc", true}, WildcardCase{"*.VOC", "Sky.Voc", true},
                    WildcardCase{"*.voc", "TEMP.PCX", false}, WildcardCase{"*.voc", "VOC", false},
                    WildcardCase{"*.voc", "A.VO", false}, WildcardCase{"*.vo", "A.VOC", false},
                    WildcardCase{"*", "README", true}, WildcardCase{"*", "TEMP.VOC", true},
                    WildcardCase{"*.*", "README", true}, WildcardCase{"*.*", "A.B", true},
                    WildcardCase{"ABC", "ABC.TXT", false}, WildcardCase{"ABC", "abc", true},
                    WildcardCase{"T?MP.VOC", "TEMP.VOC", true},
                    WildcardCase{"TEMP?.VOC", "TEMP.VOC", true}, // "?" also stands for a blank
                    WildcardCase{"A?", "ABC", false}, WildcardCase{"T*.VOC", "TEMP.VOC", true},
                    WildcardCase{"T*X.VOC", "TEMP.VOC", true}, // DOS ignores what follows "*"
                    WildcardCase{"*.V?C", "X.VAC", true}, WildcardCase{"*.voc  ", "X.VOC", true},
                    WildcardCase{"QV.CFG", "qv.cfg", true}, WildcardCase{"QV.CFG", "QV.CF", false},
                    WildcardCase{"*.voc", "LONGNAME1.VOC", false},
                    WildcardCase{"*.voc", ".voc", false}, WildcardCase{"*.*", "A.B.C", false},
                    WildcardCase{"*.voc", "SP ACE.VOC", false}));

// ---- directory search ---------------------------------------------------------------

std::vector<std::string> search(const char* pattern, int attrib) {
    // Collects every name the search returns, in the order it returns them.
    std::vector<std::string> names;
    dos::ffblk block;
    // findfirst and findnext return 0 while they fill `block` with a match and nonzero once there
    // is none.
    for (int done = dos::findfirst(pattern, &block, attrib); done == 0;
         done = dos::findnext(&block))
        names.push_back(block.ff_name);
    EXPECT_EQ(dos::findnext(&block), -1); // an ended search stays ended
    return names;
}

// Of the ten files only three are listed: the others have a name that is not 8.3 (too long, a
// leading dot, two dots, a blank, a '+'), another extension, or sit in a subfolder. They come in
// case-insensitive order, A, b, c, each under its spelling on disk.
TEST_F(DosFolder, SearchListsOrdinary83FilesInCaseInsensitiveOrder) {
    for (const char* name : {"b.voc", "A.VOC", "c.Voc", "longname1.voc", ".voc", "two.dots.voc",
                             "sp ace.voc", "x.pcx", "plus+.voc", "sub/inner.voc"})
        write_text(name);
    fs::create_directory(at("dir.voc"));
    EXPECT_EQ(search("*.VOC", 0), (std::vector<std::string>{"A.VOC", "b.voc", "c.Voc"}));
    // The folder dir.voc is listed only when the directory attribute is asked for.
    EXPECT_EQ(search("*.voc", dos::FA_DIREC),
              (std::vector<std::string>{"A.VOC", "b.voc", "c.Voc", "dir.voc"}));
    // The subfolder is found in any case, and from an absolute name with the root in front as
    // well.
    EXPECT_EQ(search("SUB\\*.VOC", 0), (std::vector<std::string>{"inner.voc"}));
    EXPECT_EQ(search((folder.string() + "\\sub\\*.*").c_str(), 0),
              (std::vector<std::string>{"inner.voc"}));
}

TEST_F(DosFolder, SearchFillsTheBlockFromTheFile) {
    write_text("qv.cfg", "driver 7\nmode 1   \n");
    // tm_isdst of -1 lets mktime decide whether summer time applies.
    std::tm local{};
    local.tm_sec = 10, local.tm_min = 8, local.tm_hour = 7; // 2024-05-06 07:08:10 local time
    local.tm_mday = 6, local.tm_mon = 4, local.tm_year = 124, local.tm_isdst = -1;
    fs::last_write_time(at("qv.cfg"),
                        fs::file_time_type::clock::from_sys(
                            std::chrono::system_clock::from_time_t(std::mktime(&local))));
    ::chmod(at("qv.cfg").c_str(), 0444);
    dos::ffblk block;
    // 0xFF asks for every kind of entry.
    ASSERT_EQ(dos::findfirst("QV.CFG", &block, 0xFF), 0);
    EXPECT_STREQ(block.ff_name, "qv.cfg");
    // The text's exact byte count, 8 + 1 + 9 + 1: no line ends are translated and no trailing
    // blanks are dropped.
    EXPECT_EQ(block.ff_fsize, 19);
    EXPECT_EQ(block.ff_attrib, dos::FA_ARCH | dos::FA_RDONLY);
    // DOS packs time as hour << 11 | minute << 5 | seconds / 2, so the 10 seconds set above are
    // stored as 5.
    EXPECT_EQ(block.ff_ftime, 7u << 11 | 8u << 5 | 5u);
    // DOS packs the date as (year - 1980) << 9 | month << 5 | day: tm_year 124 counts from 1900
    // and gives 44, and tm_mon 4 counts from zero and gives month 5.
    EXPECT_EQ(block.ff_fdate, 44u << 9 | 5u << 5 | 6u);
    EXPECT_EQ(dos::findnext(&block), -1);
}

TEST_F(DosFolder, SearchWithoutMatchReportsItsError) {
    write_text("a.pcx");
    dos::ffblk block;
    EXPECT_EQ(dos::findfirst("*.voc", &block, 0), -1);
    EXPECT_EQ(dos::extended_error(), dos::ERROR_FILE_NOT_FOUND);
    // A block whose search never found anything stays ended too.
    EXPECT_EQ(dos::findnext(&block), -1);
    // A missing folder gives the path error, not the file error of a pattern that matches nothing.
    EXPECT_EQ(dos::findfirst("nodir\\*.pcx", &block, 0), -1);
    EXPECT_EQ(dos::extended_error(), dos::ERROR_PATH_NOT_FOUND);
}

TEST_F(DosFolder, SearchesRunSideBySideAndSurviveAbandonedOnes) {
    for (const char* name : {"1.voc", "2.voc", "3.voc", "1.pcx", "2.pcx"})
        write_text(name);
    // Each block keeps its own place in its own search.
    dos::ffblk vocs, pcxs, abandoned;
    ASSERT_EQ(dos::findfirst("*.voc", &vocs, 0), 0);
    ASSERT_EQ(dos::findfirst("*.pcx", &pcxs, 0), 0);
    // Ten searches begun in the same block and never finished must not disturb the two searches
    // already under way.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(dos::findfirst("*.voc", &abandoned, 0), 0);
    ASSERT_EQ(dos::findnext(&vocs), 0);
    EXPECT_STREQ(vocs.ff_name, "2.voc");
    ASSERT_EQ(dos::findnext(&pcxs), 0);
    EXPECT_STREQ(pcxs.ff_name, "2.pcx");
    EXPECT_EQ(dos::findnext(&pcxs), -1);
    ASSERT_EQ(dos::findnext(&vocs), 0);
    EXPECT_STREQ(vocs.ff_name, "3.voc");
    EXPECT_EQ(dos::findnext(&vocs), -1);
}

// ---- the root folder and in-memory files --------------------------------------------

// Relative names are the root's, never the working folder's; absolute ones stay absolute.
TEST_F(DosFolder, RelativeNamesAreFoundInTheRoot) {
    write_text("temp.voc", "in the root");
    const int h = dos::open("TEMP.VOC", dos::O_RDONLY);
    ASSERT_GE(h, 5);
    char buf[16] = {};
    EXPECT_EQ(dos::read(h, buf, sizeof buf), 11);
    dos::close(h);
    // The new file is made in the root, not in the process's working folder, which the relative
    // fs::exists below checks.
    EXPECT_EQ(dos::creat("NEW.PCX") >= 5, true);
    EXPECT_TRUE(fs::exists(at("NEW.PCX")));
    EXPECT_FALSE(fs::exists("NEW.PCX"));
    // The absolute DOS name comes back with the spelling on disk, not with the spelling asked for.
    EXPECT_EQ(dos::resolve((folder.string() + "\\TEMP.VOC").c_str()), at("temp.voc").string());
}

// A read-only memory file is read like a file, but never written, created over, renamed or
// removed; it hides a file of the same name in the root, and searches do not list it.
TEST_F(DosFolder, ReadOnlyMemoryFileIsReadAsAFileAndStaysAsItIs) {
    write_text("input.voc", "on disk");
    // Registered in upper case; the open below uses lower case and trailing blanks and still finds
    // it, ahead of the file on disk.
    dos::add_memory_file("INPUT.VOC", {'0', '1', '2', '3', '4', '5'});
    const int h = dos::open("input.voc  ", dos::O_RDONLY | dos::O_BINARY);
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos::filelength(h), 6);
    char buf[8] = {};
    EXPECT_EQ(dos::read(h, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(dos::read(h, buf, sizeof buf), 2); // short at the end, then nothing
    EXPECT_EQ(dos::read(h, buf, sizeof buf), 0);
    // -3 from the end of 6 bytes is position 3, the '3'.
    EXPECT_EQ(dos::lseek(h, -3, 2), 3);
    EXPECT_EQ(dos::read(h, buf, 1), 1);
    EXPECT_EQ(buf[0], '3');
    // After that read the position is 4, and 4 - 9 would be -5, which is refused with the
    // negative-seek error.
    EXPECT_EQ(dos::lseek(h, -9, 1), -1);
    EXPECT_EQ(dos::extended_error(), dos::ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(dos::write(h, "x", 1), -1);
    EXPECT_EQ(dos::extended_error(), dos::ERROR_ACCESS_DENIED);
    EXPECT_EQ(dos::close(h), 0);

    const std::pair<const char*, std::function<int()>> changes[] = {
        {"creat", [] { return dos::creat("INPUT.VOC"); }},
        {"open read-write", [] { return dos::open("INPUT.VOC", dos::O_RDWR); }},
        {"rename", [] { return dos::rename("INPUT.VOC", "OTHER.VOC"); }},
        {"rename onto", [] { return dos::rename("OTHER.VOC", "INPUT.VOC"); }},
        {"unlink", [] { return dos::unlink("INPUT.VOC"); }}};
    // A real OTHER.VOC on disk gives "rename onto" a source that exists, so its refusal comes from
    // the memory file being the target.
    write_text("OTHER.VOC");
    for (const auto& [what, change] : changes) {
        EXPECT_EQ(change(), -1) << what;
        EXPECT_EQ(dos::extended_error(), dos::ERROR_ACCESS_DENIED) << what;
    }
    // None of the refused changes touched the memory file's bytes or the file on disk that it
    // hides.
    EXPECT_EQ(dos::memory_file_bytes("INPUT.VOC"),
              (std::vector<uint8_t>{'0', '1', '2', '3', '4', '5'}));
    EXPECT_EQ(read_text("input.voc"), "on disk");
    dos::ffblk block;
    ASSERT_EQ(dos::findfirst("*.VOC", &block, 0), 0);
    // The search finds only files on disk: it lists input.voc and OTHER.VOC, never the memory
    // file.
    EXPECT_STREQ(block.ff_name, "input.voc"); // the file on disk, in case-insensitive order
    ASSERT_EQ(dos::findnext(&block), 0);
    EXPECT_STREQ(block.ff_name, "OTHER.VOC");
}

// A writable memory file collects what is written, as a file would hold it; each handle
// has its own position.
TEST_F(DosFolder, WritableMemoryFileCollectsWhatIsWritten) {
    // Writable: it may be opened for writing and created over.
    dos::add_memory_file("OUT.PCX", {'o', 'l', 'd'}, dos::MemoryAccess::writable);
    // Opened before creat empties the file, the reader still sees what is written afterwards:
    // every handle shares the same bytes and keeps its own position.
    const int reader = dos::open("OUT.PCX", dos::O_RDONLY);
    // creat empties the memory file, so "old" is gone and the length is 0.
    const int h = dos::creat("out.pcx");
    ASSERT_GE(h, 5);
    ASSERT_GE(reader, 5);
    EXPECT_EQ(dos::filelength(h), 0);
    EXPECT_EQ(dos::write(h, "0123456789", 10), 10);
    EXPECT_EQ(dos::lseek(h, 12, 0), 12);
    // Bytes 10 and 11 were never written; they read back as zero.
    EXPECT_EQ(dos::write(h, "ab", 2), 2); // past the end: the gap holds zeros
    EXPECT_EQ(dos::lseek(h, 4, 0), 4);
    EXPECT_EQ(dos::write(h, "X", 1), 1);
    char buf[4] = {};
    // The reader's position is still 0, so it gets the first three bytes written through the other
    // handle.
    EXPECT_EQ(dos::read(reader, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "012");
    EXPECT_EQ(dos::close(h), 0);
    EXPECT_EQ(dos::close(reader), 0);
    EXPECT_EQ(
        dos::memory_file_bytes("OUT.PCX"),
        (std::vector<uint8_t>{'0', '1', '2', '3', 'X', '5', '6', '7', '8', '9', 0, 0, 'a', 'b'}));
    const int again = dos::open("OUT.PCX", dos::O_RDWR);
    EXPECT_EQ(dos::lseek(again, 2, 0), 2);
    // As on disk, a zero-count write cuts the file off at position 2.
    EXPECT_EQ(dos::write(again, "", 0), 0); // writing nothing ends the file here
    dos::close(again);
    EXPECT_EQ(dos::memory_file_bytes("OUT.PCX"), (std::vector<uint8_t>{'0', '1'}));
    // Nothing reached the folder: every write went to memory.
    EXPECT_TRUE(entries().empty());
}

// A host file shown under a DOS name is read from disk and never written.
TEST_F(DosFolder, HostFileIsReadUnderItsDosName) {
    // A second temporary folder, used here only as a place outside the root.
    const test_support::DosRoot elsewhere;
    test_support::write_text(elsewhere / "a long name.voc", "sound");
    // The host file's name has a blank and is not 8.3; DOS code reaches it only under INPUT.VOC.
    dos::add_host_file("INPUT.VOC", (elsewhere / "a long name.voc").string());
    const int h = dos::open("input.voc", dos::O_RDONLY);
    ASSERT_GE(h, 5);
    char buf[8] = {};
    // Only the file's 5 bytes are there for the 8 asked.
    EXPECT_EQ(dos::read(h, buf, sizeof buf), 5);
    EXPECT_EQ(dos::close(h), 0);
    EXPECT_EQ(dos::open("INPUT.VOC", dos::O_RDWR), -1);
    EXPECT_EQ(dos::extended_error(), dos::ERROR_ACCESS_DENIED);
}

// A streamed file hands out what its producer makes, in order: each read gets its whole
// count (however little the producer gives a call) until the stream ends, then what is
// left, then nothing. It opens once, moves only by reading and has no length to tell.
TEST_F(DosFolder, StreamedFileIsReadInOrderAsItIsMade) {
    write_text("input.voc", "on disk");
    std::string made;
    int calls = 0;
    // The producer gives at most 3 bytes a call and 10 in all; each byte is the digit of its
    // offset, so the reads below show which bytes arrive where.
    dos::add_streamed_file("INPUT.VOC", [&](uint8_t* out, size_t count) {
        ++calls;
        const size_t n = std::min<size_t>({count, 3, 10 - made.size()}); // 3 at a time, 10 in all
        for (size_t i = 0; i < n; ++i)
            made += out[i] = uint8_t('0' + made.size());
        return n;
    });
    // A streamed file counts as a memory file.
    EXPECT_TRUE(dos::is_memory_file("input.voc"));
    EXPECT_EQ(calls, 0); // nothing is made before it is read
    const int h = dos::open("input.voc ", dos::O_RDONLY | dos::O_BINARY);
    ASSERT_GE(h, 5);
    // A second open of the stream is refused while the first is open.
    EXPECT_EQ(dos::open("INPUT.VOC", dos::O_RDONLY), -1);
    EXPECT_EQ(dos::extended_error(), dos::ERROR_ACCESS_DENIED);
    char buf[8] = {};
    // The four bytes take more than one producer call, since one call gives at most three.
    EXPECT_EQ(dos::read(h, buf, 4), 4); // across the producer's calls
    EXPECT_EQ(std::string(buf, 4), "0123");
    // A seek that lands on the current position is allowed and reports it.
    EXPECT_EQ(dos::lseek(h, 0, 1), 4);
    EXPECT_EQ(dos::lseek(h, 4, 0), 4);
    // Any seek that would move the position fails with invalid function, including going back to 0
    // or to the end.
    for (const auto& [offset, whence] : {std::pair{0L, 0}, {2L, 1}, {-1L, 1}, {0L, 2}}) {
        EXPECT_EQ(dos::lseek(h, offset, whence), -1) << offset << " from " << whence;
        EXPECT_EQ(dos::extended_error(), dos::ERROR_INVALID_FUNCTION);
    }
    // The stream has no length to report.
    EXPECT_EQ(dos::filelength(h), -1);
    EXPECT_EQ(dos::read(h, buf, 5), 5);
    EXPECT_EQ(std::string(buf, 5), "45678");
    // The producer has stopped at 10 bytes, so only the '9' is left for the read.
    EXPECT_EQ(dos::read(h, buf, sizeof buf), 1); // short at the end, then nothing
    EXPECT_EQ(buf[0], '9');
    EXPECT_EQ(dos::read(h, buf, sizeof buf), 0);
    EXPECT_EQ(dos::lseek(h, 0, 1), 10);
    EXPECT_EQ(dos::write(h, "x", 1), -1);
    EXPECT_EQ(dos::extended_error(), dos::ERROR_ACCESS_DENIED);
    EXPECT_EQ(dos::close(h), 0);
    // Everything produced was read, and nothing was made more than once.
    EXPECT_EQ(made, "0123456789");
    EXPECT_EQ(dos::creat("INPUT.VOC"), -1);
    // Nothing read from the stream is kept as file bytes, and the file on disk of the same name
    // was never touched.
    EXPECT_TRUE(dos::memory_file_bytes("INPUT.VOC").empty());
    EXPECT_EQ(read_text("input.voc"), "on disk");
}

TEST_F(DosFolder, ResetRemovesMemoryFilesAndKeepsTheRoot) {
    dos::add_memory_file("A.VOC", {1});
    const int h = dos::open("A.VOC", dos::O_RDONLY);
    ASSERT_GE(h, 5);
    // Removes the memory file and takes the handle opened on it with it.
    dos::reset();
    EXPECT_FALSE(dos::is_memory_file("A.VOC"));
    EXPECT_EQ(dos::open("A.VOC", dos::O_RDONLY), -1);
    EXPECT_EQ(dos::close(h), -1); // the handle went with the reset
    // The root set by the fixture survives the reset.
    EXPECT_EQ(dos::root(), folder.string());
}

} // namespace
