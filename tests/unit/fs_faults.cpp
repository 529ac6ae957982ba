/*
 * Defines the two fault switches and replaces linkat, link, renameat2 and rename with versions
 * that check the switches and otherwise go straight to the kernel through syscall. link goes
 * through linkat, and rename goes through renameat2, so one switch covers both calls of each pair.
 */
#include "tests/unit/fs_faults.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace fs_faults {

std::atomic<bool> links_refused = false;
std::atomic<bool> killed_at_rename = false;

} // namespace fs_faults

using fs_faults::killed_at_rename;
using fs_faults::links_refused;

extern "C" int linkat(int from_dir, const char* from, int to_dir, const char* to,
                      int flags) noexcept {
    if (links_refused) {
        errno = EPERM;
        return -1;
    }
    // Calling syscall directly keeps this definition from calling itself.
    return int(syscall(SYS_linkat, from_dir, from, to_dir, to, flags));
}

extern "C" int link(const char* from, const char* to) noexcept {
    return linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned flags) noexcept {
    // Only RENAME_NOREPLACE is refused. A plain rename with flags 0 still goes through while
    // links_refused is set.
    if (links_refused && (flags & RENAME_NOREPLACE)) {
        errno = EINVAL;
        return -1;
    }
    return int(syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}

extern "C" int rename(const char* from, const char* to) noexcept {
    // SIGKILL cannot be caught, so the process dies before any rename takes place.
    if (killed_at_rename) raise(SIGKILL);
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0);
}
