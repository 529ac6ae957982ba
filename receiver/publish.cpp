#include "receiver/publish.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace receiver {

namespace {

// The finished file's bytes in a file of their own in the target's folder, made where no one
// can have put anything: an unnamed file (O_TMPFILE) where the file system has them, so that
// a process killed midway leaves nothing; else a new file under a name no one can guess,
// opened exclusively (a link planted at a name is never followed).
class Draft {
  public:
    explicit Draft(const fs::path& folder) : folder_(folder) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0) return;
        std::string pattern = (folder / ".qv8-XXXXXX").string();
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ >= 0) name_ = pattern;
    }
    ~Draft() {
        if (!name_.empty()) ::unlink(name_.c_str());
        if (fd_ >= 0) ::close(fd_);
    }
    Draft(const Draft&) = delete;
    Draft& operator=(const Draft&) = delete;

    // False with errno set.
    bool write(std::span<const uint8_t> bytes) {
        if (fd_ < 0) return false;
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            done += size_t(n);
        }
        // mkstemp makes 0600: give the file the mode a new file gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return ::fchmod(fd_, 0666 & ~mask) == 0 && ::fsync(fd_) == 0;
    }

    // Gives the file the name target when nothing has it; false with errno (EEXIST when
    // something has).
    bool link_as(const fs::path& target) {
        if (name_.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return true;
            return links_refused() && copy_to_new(target);
        }
        if (::link(name_.c_str(), target.c_str()) == 0) return true;
        if (!links_refused()) return false;
        // No hard links here: a rename that does not replace, or where the file system
        // refuses that too (FUSE: EINVAL), a new file made exclusively and filled.
        if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            name_.clear();
            return true;
        }
        return (errno == EINVAL || errno == ENOSYS) && copy_to_new(target);
    }

    // Puts the file in target's place, replacing what is there. An unnamed file that finds
    // the name free takes it at once; else it is named first, then renamed.
    bool replace(const fs::path& target) {
        if (name_.empty() && link_as(target)) return true;
        if (name_.empty() && (errno != EEXIST || !link_under_hidden_name())) return false;
        if (std::rename(name_.c_str(), target.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

  private:
    static bool links_refused() { return errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS; }

    bool link_under_hidden_name() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string pattern = (folder_ / ".qv8-XXXXXX").string();
            const int fd = ::mkostemp(pattern.data(), O_CLOEXEC); // a free name, taken
            if (fd < 0) return false;
            ::close(fd);
            ::unlink(pattern.c_str());
            if (link_as(pattern)) {
                name_ = pattern;
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    bool copy_to_new(const fs::path& target) {
        const int out = ::open(target.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (out < 0) return false;
        bool copied = ::lseek(fd_, 0, SEEK_SET) == 0;
        char buffer[65536];
        for (ssize_t n; copied && (n = ::read(fd_, buffer, sizeof buffer)) != 0;)
            copied = n > 0 && ::write(out, buffer, size_t(n)) == n;
        copied = ::fsync(out) == 0 && copied;
        const int saved = errno;
        ::close(out);
        if (!copied) ::unlink(target.c_str());
        errno = saved;
        return copied;
    }

    fs::path folder_;
    std::string name_; // the draft's name, while it has one
    int fd_ = -1;
};

// The first of target, STEM-2.EXT, STEM-3.EXT... that nothing has; target says which.
bool link_at_free_name(Draft& draft, fs::path& target) {
    const fs::path stem = target.parent_path() / target.stem();
    const std::string extension = target.extension().string();
    for (int n = 1; n < 100000; ++n) {
        const fs::path candidate =
            n == 1 ? target : fs::path(stem.string() + "-" + std::to_string(n) + extension);
        if (draft.link_as(candidate)) {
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
    Draft draft(target.parent_path());
    const bool written = draft.write(bytes);
    if (written && (keep_existing ? link_at_free_name(draft, target) : draft.replace(target)))
        return true;
    error = std::strerror(errno);
    return false;
}

} // namespace receiver
