// DOS file handles over Linux file descriptors, and the DOS extended error.
#include "platform/dos/dos.h"
// dos.h before the system headers: their O_ macros would hide its open modes.
#include "platform/dos/dos_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace dos {
namespace {

std::atomic<int> last_error{0};

// Handles 0-4 are the standard devices on DOS; ours start above them. With the
// usual FILES=20 a program has 15 handles of its own.
constexpr int first_handle = 5;
constexpr int handle_count = 15;
std::mutex handles_mutex;
std::array<int, handle_count> handle_fds = [] {
    std::array<int, handle_count> fds;
    fds.fill(-1);
    return fds;
}();

int dos_code_of(int err, bool parent_found) {
    switch (err) {
    case ENOENT:
        return parent_found ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EEXIST:
    case ENOTEMPTY:
        return ERROR_FILE_EXISTS;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

using detail::fail;

int fail_errno(int err, bool parent_found = true) {
    return fail(dos_code_of(err, parent_found));
}

// The descriptor slot of a handle, or null; the caller holds handles_mutex.
int* slot_of(int handle) {
    int slot = handle - first_handle;
    return slot >= 0 && slot < handle_count ? &handle_fds[slot] : nullptr;
}

int fd_of(int handle) {
    std::lock_guard lock(handles_mutex);
    int* slot = slot_of(handle);
    return slot ? *slot : -1;
}

// Gives the descriptor a DOS handle; closes it when every handle is taken.
int take_handle(int fd) {
    std::lock_guard lock(handles_mutex);
    for (int slot = 0; slot < handle_count; ++slot) {
        if (handle_fds[slot] != -1) continue;
        handle_fds[slot] = fd;
        return first_handle + slot;
    }
    ::close(fd);
    return fail(ERROR_TOO_MANY_OPEN_FILES);
}

// Opens a resolved name; directories are refused as DOS refuses them. O_NONBLOCK keeps
// a named pipe from hanging the program; it changes nothing for ordinary files.
// A file without its owner's write bit is read-only, as DOS's read-only attribute, which
// binds every process (root too): it opens for reading only, and is never truncated.
int open_resolved(const char* name, int flags) {
    detail::Resolved file = detail::resolve_name(name ? name : "");
    int fd =
        ::open(file.path.c_str(), (flags & ~O_TRUNC) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) return fail_errno(errno, file.parent_found);
    struct stat st;
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (writing && !(st.st_mode & S_IWUSR))) {
        ::close(fd);
        return fail(ERROR_ACCESS_DENIED);
    }
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        return fail_errno(err);
    }
    return take_handle(fd);
}

// DOS moves the whole count unless the file ends (read) or the disk fills (write):
// a short count is not an error, and only a transfer of nothing reports one.
template <typename Transfer> int transfer_all(int handle, unsigned len, Transfer transfer) {
    int fd = fd_of(handle);
    if (fd < 0) return fail(ERROR_INVALID_HANDLE);
    size_t wanted = std::min<size_t>(len, INT_MAX), done = 0;
    while (done < wanted) {
        ssize_t n = transfer(fd, done, wanted - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail_errno(errno);
            if (done == 0) return -1;
        }
        if (n <= 0) break;
        done += size_t(n);
    }
    return int(done);
}

int link_then_unlink(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    if (::unlink(from.c_str()) == 0) return 0;
    int err = errno;
    ::unlink(to.c_str());
    errno = err;
    return -1;
}

int truncate_here(int handle) {
    int fd = fd_of(handle);
    if (fd < 0) return fail(ERROR_INVALID_HANDLE);
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(fd, position) != 0) return fail_errno(errno);
    return 0;
}

} // namespace

namespace detail {

int fail(int dos_code) {
    last_error = dos_code;
    return -1;
}

} // namespace detail

int open(const char* name, int mode) {
    int access = mode & 3; // DOS and Linux number the three access modes alike
    if (access == 3) return fail(ERROR_INVALID_ACCESS);
    return open_resolved(name, access);
}

int creat(const char* name) {
    return open_resolved(name, O_RDWR | O_CREAT | O_TRUNC);
}

int read(int handle, void* buf, unsigned len) {
    return transfer_all(handle, len, [buf](int fd, size_t at, size_t n) {
        return ::read(fd, static_cast<char*>(buf) + at, n);
    });
}

// Writing nothing ends the file at the handle's position, as DOS does.
int write(int handle, const void* buf, unsigned len) {
    if (len == 0) return truncate_here(handle);
    return transfer_all(handle, len, [buf](int fd, size_t at, size_t n) {
        return ::write(fd, static_cast<const char*>(buf) + at, n);
    });
}

int close(int handle) {
    int fd;
    {
        std::lock_guard lock(handles_mutex);
        int* slot = slot_of(handle);
        if (!slot || *slot == -1) return fail(ERROR_INVALID_HANDLE);
        fd = std::exchange(*slot, -1);
    }
    return ::close(fd) == 0 ? 0 : fail_errno(errno);
}

long filelength(int handle) {
    int fd = fd_of(handle);
    if (fd < 0) return fail(ERROR_INVALID_HANDLE);
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail_errno(errno);
    return long(st.st_size);
}

long lseek(int handle, long offset, int whence) {
    static constexpr int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    int fd = fd_of(handle);
    if (fd < 0) return fail(ERROR_INVALID_HANDLE);
    if (whence < 0 || whence > 2) return fail(ERROR_INVALID_FUNCTION);
    off_t position = ::lseek(fd, off_t(offset), origins[whence]);
    if (position < 0) return fail(errno == EINVAL ? ERROR_NEGATIVE_SEEK : dos_code_of(errno, true));
    return long(position);
}

// DOS never replaces an existing file by renaming onto it.
int rename(const char* from, const char* to) {
    detail::Resolved source = detail::resolve_name(from ? from : "");
    detail::Resolved target = detail::resolve_name(to ? to : "");
    int done =
        ::renameat2(AT_FDCWD, source.path.c_str(), AT_FDCWD, target.path.c_str(), RENAME_NOREPLACE);
    if (done != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
        done = link_then_unlink(source.path, target.path);
    if (done == 0) return 0;
    return fail_errno(errno, source.parent_found && target.parent_found);
}

int unlink(const char* name) {
    detail::Resolved file = detail::resolve_name(name ? name : "");
    if (::unlink(file.path.c_str()) == 0) return 0;
    return fail_errno(errno, file.parent_found);
}

int extended_error() {
    return last_error;
}

const char* getenv(const char* name) {
    return std::getenv(name);
}

// Power-on: every handle closed, no error recorded, no search open, the arena free.
void reset() {
    {
        std::lock_guard lock(handles_mutex);
        for (int& fd : handle_fds)
            if (fd != -1) ::close(std::exchange(fd, -1));
    }
    last_error = 0;
    detail::reset_searches();
    detail::reset_memory();
}

} // namespace dos
