// Faults of the file system for the tests, injected by standing in for the C library's
// linkat, link, renameat2 and rename in the test program. Off, each does what it does.
#pragma once
#include <atomic>

namespace fs_faults {

// A file system without hard links or RENAME_NOREPLACE, as FUSE ones may be: linkat and
// link fail with EPERM, renameat2 with RENAME_NOREPLACE with EINVAL.
extern std::atomic<bool> links_refused;
// The process is killed as it calls rename (a kill between naming a file and renaming it).
extern std::atomic<bool> killed_at_rename;

} // namespace fs_faults
