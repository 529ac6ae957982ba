#include "receiver/publish.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace receiver {

namespace {

bool write_file(const fs::path& path, std::span<const uint8_t> bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Moves the finished file to target, or with keep_existing to the first of target,
// STEM-2.EXT, STEM-3.EXT... that does not exist (checked and taken in one step).
bool place(const fs::path& temporary, fs::path& target, bool keep_existing) {
    if (!keep_existing) return std::rename(temporary.c_str(), target.c_str()) == 0;
    const fs::path stem = target.parent_path() / target.stem();
    const std::string extension = target.extension().string();
    for (int n = 1; n < 100000; ++n) {
        const fs::path candidate =
            n == 1 ? target : fs::path(stem.string() + "-" + std::to_string(n) + extension);
        if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) ==
            0) {
            target = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

} // namespace

bool publish(std::span<const uint8_t> bytes, fs::path& target, bool keep_existing,
             std::string& error) {
    std::error_code ec;
    target = fs::absolute(target, ec);
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".part");
    const bool written = write_file(temporary, bytes);
    if (written && place(temporary, target, keep_existing)) return true;
    error = written ? std::strerror(errno) : "cannot write";
    fs::remove(temporary, ec);
    return false;
}

} // namespace receiver
