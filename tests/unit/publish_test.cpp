// Publishing a finished file: complete under its name or not at all, never through a link
// planted in the folder, never over another file, nothing left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "receiver/publish.h"
#include "tests/unit/fs_faults.h"
#include "tests/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<std::string> entries(const fs::path& folder = ".") {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool publish(const Bytes& bytes, fs::path& target, bool keep_existing) {
    std::string error;
    return receiver::publish(bytes, target, keep_existing, error);
}

class Publish : public ::testing::TestWithParam<bool> { // links refused, or not
  protected:
    void SetUp() override { fs_faults::links_refused = GetParam(); }
    void TearDown() override { fs_faults::links_refused = false; }
    test_support::TempFolder folder_;
};

// Links planted at the target and at the names the old scheme wrote through are never
// followed: what they point at stays as it was.
TEST_P(Publish, NeverWritesThroughAPlantedLink) {
    fs::create_directory("elsewhere");
    test_support::write_text("elsewhere/victim", "keep");
    for (const char* planted : {"kept.png", ".kept.png.part", "replaced.png", ".replaced.png.part"})
        fs::create_symlink(fs::absolute("elsewhere/victim"), planted);
    fs::path kept = "kept.png", replaced = "replaced.png";
    ASSERT_TRUE(publish({1, 2, 3}, kept, true));
    ASSERT_TRUE(publish({4, 5}, replaced, false));
    EXPECT_EQ(test_support::read_file("elsewhere/victim"), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(kept.filename(), "kept-2.png");
    EXPECT_EQ(test_support::read_file(kept), (Bytes{1, 2, 3}));
    EXPECT_FALSE(fs::is_symlink("replaced.png"));
    EXPECT_EQ(test_support::read_file("replaced.png"), (Bytes{4, 5}));
}

// Files taken one after another under one name: each complete under a name of its own,
// none replaced, no temporary file left.
TEST_P(Publish, KeepsEveryFileAndLeavesNothingElse) {
    for (uint8_t n = 1; n <= 3; ++n) {
        fs::path target = "pic.png";
        ASSERT_TRUE(publish(Bytes(5000, n), target, true));
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"pic-2.png", "pic-3.png", "pic.png"}));
    EXPECT_EQ(test_support::read_file("pic.png"), Bytes(5000, 1));
    EXPECT_EQ(test_support::read_file("pic-3.png"), Bytes(5000, 3));
}

// Two processes publishing under the same names at once (two monitors in one folder):
// every file kept, each whole.
TEST_P(Publish, TwoWritersInOneFolderLoseNothing) {
    constexpr int each = 40;
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
        children[w] = fork();
        ASSERT_NE(children[w], -1);
        if (children[w] == 0) {
            int saved = 0;
            for (int i = 0; i < each; ++i) {
                fs::path target = "stdin-000001.300.png";
                saved += publish(Bytes(20000 + size_t(i), uint8_t(w * each + i)), target, true);
            }
            _exit(saved == each ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer lost a file";
    }
    std::vector<bool> seen(2 * each);
    for (const auto& name : entries()) {
        const Bytes bytes = test_support::read_file(name);
        ASSERT_FALSE(bytes.empty()) << name;
        const uint8_t n = bytes[0];
        ASSERT_LT(n, seen.size()) << name;
        EXPECT_EQ(bytes, Bytes(20000 + size_t(n % each), n)) << name << " is not whole";
        seen[n] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 2 * each);
}

// A full disk: the cause said, nothing left; a writer killed midway leaves nothing either.
TEST_P(Publish, AFailedOrKilledWriteLeavesNothing) {
    {
        test_support::FileSizeLimit full(4096);
        fs::path target = "pic.png";
        std::string error;
        EXPECT_FALSE(receiver::publish(Bytes(10000, 1), target, true, error));
        EXPECT_EQ(error, "File too large");
    }
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        rlimit size{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &size);
        signal(SIGXFSZ, SIG_DFL); // killed as the disk fills
        fs::path target = "pic.png";
        publish(Bytes(10000, 1), target, true);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the write was not stopped midway";
    EXPECT_EQ(entries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Receiver, Publish, ::testing::Bool(), [](const auto& test) {
    return test.param ? std::string("WithoutLinks") : std::string("WithLinks");
});

// A name longer than a file system takes says so; one just within it (where the old
// temporary name, five bytes longer, was not) is published.
TEST(Publish, NamesTheCauseOfAFailure) {
    test_support::TempFolder folder;
    fs::path too_long = std::string(252, 'a') + ".png", just_fits = std::string(251, 'b') + ".png";
    std::string error;
    EXPECT_FALSE(receiver::publish(Bytes{1}, too_long, true, error));
    EXPECT_EQ(error, "File name too long");
    EXPECT_TRUE(receiver::publish(Bytes{1}, just_fits, true, error)) << error;
    fs::path in_missing_folder = "missing/pic.png";
    EXPECT_FALSE(receiver::publish(Bytes{1}, in_missing_folder, true, error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(entries(), std::vector<std::string>{just_fits.filename().string()});
}

} // namespace
