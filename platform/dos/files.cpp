// DOS file handles over Linux file descriptors, and the DOS extended error.
#include "platform/dos/dos.h"
// dos.h before the system headers: their O_ macros would hide its open modes.
#include "platform/dos/dos_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace dos {
namespace {

std::atomic<int> last_error{0};

// Handles 0-4 are the standard devices on DOS; ours start above them. With the
// usual FILES=20 a program has 15 handles of its own.
constexpr int first_handle = 5;
constexpr int handle_count = 15;

// An open file: a Linux descriptor, or a memory file with the handle's own position.
struct Handle {
    int fd = -1;
    std::shared_ptr<detail::MemoryFile> memory;
    size_t position = 0;
    bool writing = false;
    bool open() const { return fd != -1 || memory; }
};
std::mutex handles_mutex;
std::array<Handle, handle_count> handles;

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

// The slot of a handle, or null; the caller holds handles_mutex.
Handle* slot_of(int handle) {
    int slot = handle - first_handle;
    return slot >= 0 && slot < handle_count ? &handles[size_t(slot)] : nullptr;
}

// The descriptor of a handle to a Linux file, or -1.
int fd_of(int handle) {
    std::lock_guard lock(handles_mutex);
    Handle* slot = slot_of(handle);
    return slot ? slot->fd : -1;
}

// Gives the open file a DOS handle; closes it when every handle is taken.
int take_handle(Handle opened) {
    std::lock_guard lock(handles_mutex);
    for (Handle& slot : handles) {
        if (slot.open()) continue;
        slot = std::move(opened);
        return first_handle + int(&slot - handles.data());
    }
    if (opened.fd != -1) ::close(opened.fd);
    return fail(ERROR_TOO_MANY_OPEN_FILES);
}

// Runs op on the handle when it is open on a memory file, holding the handles and the
// file; nothing when it is not one.
template <typename Op> std::optional<long> on_memory_file(int handle, Op op) {
    std::lock_guard lock(handles_mutex);
    Handle* slot = slot_of(handle);
    if (!slot || !slot->memory) return std::nullopt;
    std::lock_guard file_lock(slot->memory->lock);
    return op(*slot, *slot->memory);
}

// A read-only memory file opens for reading only, as a file with DOS's read-only attribute.
int open_memory_file(std::shared_ptr<detail::MemoryFile> file, int flags) {
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (writing && !file->writable) return fail(ERROR_ACCESS_DENIED);
    if (file->stream) {
        std::lock_guard lock(file->lock);
        if (std::exchange(file->opened, true)) return fail(ERROR_ACCESS_DENIED);
    }
    if (!file->host_path.empty()) {
        const int fd =
            ::open(file->host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        return fd < 0 ? fail_errno(errno) : take_handle(Handle{fd, nullptr, 0, false});
    }
    if (flags & O_TRUNC) {
        std::lock_guard lock(file->lock);
        file->bytes.clear();
    }
    return take_handle(Handle{-1, std::move(file), 0, writing});
}

// A streamed file's producer may hand out less than asked: it is asked again until the
// count is made or the stream ends, as DOS moves the whole count unless the file ends.
long read_stream(Handle& h, const Producer& produce, void* buf, unsigned len) {
    auto* out = static_cast<uint8_t*>(buf);
    size_t done = 0;
    while (done < len)
        if (const size_t n = produce(out + done, len - done); n > 0)
            done += n;
        else
            break;
    h.position += done;
    return long(done);
}

long read_memory(Handle& h, const detail::MemoryFile& file, void* buf, unsigned len) {
    if (file.stream) return read_stream(h, file.stream, buf, len);
    const std::vector<uint8_t>& bytes = file.bytes;
    const size_t n =
        h.position < bytes.size() ? std::min<size_t>(len, bytes.size() - h.position) : 0;
    std::copy_n(bytes.begin() + long(h.position), n, static_cast<uint8_t*>(buf));
    h.position += n;
    return long(n);
}

// Writing nothing ends the file at the position, as DOS does.
long write_memory(Handle& h, detail::MemoryFile& file, const void* buf, unsigned len) {
    if (!h.writing) return fail(ERROR_ACCESS_DENIED);
    std::vector<uint8_t>& bytes = file.bytes;
    if (len == 0) {
        bytes.resize(h.position);
        return 0;
    }
    if (bytes.size() < h.position + len) bytes.resize(h.position + len);
    const auto* from = static_cast<const uint8_t*>(buf);
    std::copy(from, from + len, bytes.begin() + long(h.position));
    h.position += len;
    return long(len);
}

// A streamed file has no end to seek from, and its position moves only by reading.
long seek_memory(Handle& h, const detail::MemoryFile& file, long offset, int whence) {
    if (file.stream && (whence == 2 || (whence == 0 ? offset != long(h.position) : offset != 0)))
        return fail(ERROR_INVALID_FUNCTION);
    const long origin = whence == 0 ? 0 : whence == 1 ? long(h.position) : long(file.bytes.size());
    if (origin + offset < 0) return fail(ERROR_NEGATIVE_SEEK);
    h.position = size_t(origin + offset);
    return long(h.position);
}

// Opens a resolved name; directories are refused as DOS refuses them. O_NONBLOCK keeps
// a named pipe from hanging the program; it changes nothing for ordinary files.
// A file without its owner's write bit is read-only, as DOS's read-only attribute, which
// binds every process (root too): it opens for reading only, and is never truncated.
int open_resolved(const char* name, int flags) {
    if (auto memory = detail::find_memory_file(name ? name : ""))
        return open_memory_file(std::move(memory), flags);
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
    return take_handle(Handle{fd, nullptr, 0, false});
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
    const auto read = on_memory_file(handle, [&](Handle& h, detail::MemoryFile& file) {
        return read_memory(h, file, buf, len);
    });
    if (read) return int(*read);
    return transfer_all(handle, len, [buf](int fd, size_t at, size_t n) {
        return ::read(fd, static_cast<char*>(buf) + at, n);
    });
}

// Writing nothing ends the file at the handle's position, as DOS does.
int write(int handle, const void* buf, unsigned len) {
    const auto written = on_memory_file(handle, [&](Handle& h, detail::MemoryFile& file) {
        return write_memory(h, file, buf, len);
    });
    if (written) return int(*written);
    if (len == 0) return truncate_here(handle);
    return transfer_all(handle, len, [buf](int fd, size_t at, size_t n) {
        return ::write(fd, static_cast<const char*>(buf) + at, n);
    });
}

int close(int handle) {
    Handle closed;
    {
        std::lock_guard lock(handles_mutex);
        Handle* slot = slot_of(handle);
        if (!slot || !slot->open()) return fail(ERROR_INVALID_HANDLE);
        closed = std::exchange(*slot, Handle{});
    }
    if (closed.memory) return 0;
    return ::close(closed.fd) == 0 ? 0 : fail_errno(errno);
}

long filelength(int handle) {
    const auto length = on_memory_file(handle, [](Handle&, detail::MemoryFile& file) {
        return file.stream ? long(fail(ERROR_INVALID_FUNCTION)) : long(file.bytes.size());
    });
    if (length) return *length;
    int fd = fd_of(handle);
    if (fd < 0) return fail(ERROR_INVALID_HANDLE);
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail_errno(errno);
    return long(st.st_size);
}

long lseek(int handle, long offset, int whence) {
    static constexpr int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < 0 || whence > 2) return fail(ERROR_INVALID_FUNCTION);
    const auto sought = on_memory_file(handle, [&](Handle& h, detail::MemoryFile& file) {
        return seek_memory(h, file, offset, whence);
    });
    if (sought) return *sought;
    int fd = fd_of(handle);
    if (fd < 0) return fail(ERROR_INVALID_HANDLE);
    off_t position = ::lseek(fd, off_t(offset), origins[whence]);
    if (position < 0) return fail(errno == EINVAL ? ERROR_NEGATIVE_SEEK : dos_code_of(errno, true));
    return long(position);
}

// DOS never replaces an existing file by renaming onto it. Memory files stay as they are.
int rename(const char* from, const char* to) {
    if (is_memory_file(from) || is_memory_file(to)) return fail(ERROR_ACCESS_DENIED);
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
    if (is_memory_file(name)) return fail(ERROR_ACCESS_DENIED);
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
        for (Handle& h : handles)
            if (const Handle closed = std::exchange(h, Handle{}); closed.fd != -1)
                ::close(closed.fd);
    }
    remove_memory_files();
    last_error = 0;
    detail::reset_searches();
    detail::reset_memory();
}

} // namespace dos
