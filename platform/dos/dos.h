// DOS services over the Linux file system, with DOS name rules: trailing blanks are
// ignored, "\" separates directories, each name is looked up case-insensitively in its
// directory, and new files are created with upper-case names. Relative names are found in
// the DOS's root folder; in-memory files, as an emulator's virtual drive holds them, are
// found there before the folder's own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// File handles. open modes: O_RDONLY, O_WRONLY, O_RDWR (O_BINARY is accepted and ignored).
// The C library's <fcntl.h> defines the first three as macros; they are set aside here so
// that this header compiles wherever it is included, and come back after it (a file that
// includes <fcntl.h> spells these modes by value or through a file without it).
#pragma push_macro("O_RDONLY")
#pragma push_macro("O_WRONLY")
#pragma push_macro("O_RDWR")
#undef O_RDONLY
#undef O_WRONLY
#undef O_RDWR
enum : int { O_RDONLY = 0, O_WRONLY = 1, O_RDWR = 2, O_BINARY = 0x8000 };
#pragma pop_macro("O_RDWR")
#pragma pop_macro("O_WRONLY")
#pragma pop_macro("O_RDONLY")
int open(const char* name, int mode);          // handle, or -1
int creat(const char* name);                   // create or truncate; handle, or -1
int read(int handle, void* buf, unsigned len); // bytes read, or -1
// write: bytes written, or -1; writing 0 bytes ends the file at the position, as on DOS.
int write(int handle, const void* buf, unsigned len);
int close(int handle);                           // 0, or -1
long filelength(int handle);                     // -1 on error
long lseek(int handle, long offset, int whence); // from 0 start, 1 here, 2 end; position or -1
int rename(const char* from, const char* to);    // 0; -1 when the target exists or on error
int unlink(const char* name);                    // 0, or -1
int extended_error(); // DOS extended error of the last failure (0 = none)

// The DOS extended error codes this layer reports.
enum : int {
    ERROR_INVALID_FUNCTION = 1,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_BLOCK = 9,
    ERROR_INVALID_ACCESS = 12,
    ERROR_NOT_SAME_DEVICE = 17,
    ERROR_NO_MORE_FILES = 18,
    ERROR_WRITE_PROTECT = 19,
    ERROR_GEN_FAILURE = 31,
    ERROR_DISK_FULL = 0x27,
    ERROR_FILE_EXISTS = 80,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_NEGATIVE_SEEK = 131
};

// The folder relative names are found in: the process's working folder until set (as the
// program runs), or another, so that nothing depends on the working folder. Kept by reset().
void set_root(const std::string& folder); // empty: the working folder
const std::string& root();

// In-memory files in the root, found by name as the folder's files are and before them.
// A read-only one refuses to be opened for writing or created over; a writable one starts
// with `bytes` and collects what is written to it. Neither is renamed or removed through
// DOS, nor listed by directory searches; reset() removes them all.
enum class MemoryAccess { read_only, writable };
void add_memory_file(std::string_view name, std::vector<uint8_t> bytes,
                     MemoryAccess access = MemoryAccess::read_only);
// A host file shown read-only under a name in the root, as an emulator mounts one: read
// from disk as it is read, never copied; it counts as a read-only memory file.
void add_host_file(std::string_view name, const std::string& host_path);
// A read-only file whose bytes `produce` makes as they are read, in order (a stream that is
// never held whole): up to count bytes into out, 0 at the end. It opens once, moves only by
// being read (a seek that would move it fails), and has no length to tell. produce runs
// while the DOS's locks are held: it must not call the DOS. It counts as a read-only memory
// file.
using Producer = std::function<size_t(uint8_t* out, size_t count)>;
void add_streamed_file(std::string_view name, Producer produce);
bool is_memory_file(const char* name);
std::vector<uint8_t> memory_file_bytes(const char* name); // empty when there is none (or streamed)
void remove_memory_files();

// The Linux path a DOS name refers to (existing entries found case-insensitively;
// a missing last component keeps its spelling, upper-cased).
std::string resolve(const char* name);

// Directory search: ordinary files whose names fit 8.3 and match the DOS wildcard,
// case-insensitively (FA_DIREC in attrib admits directories too), in case-insensitive
// name order. Returns 0 when a file was found, -1 when none (more). ff_reserved holds
// the search's number; a search that is never run to its end is dropped after 16 newer ones.
enum : int {
    FA_RDONLY = 0x01,
    FA_HIDDEN = 0x02,
    FA_SYSTEM = 0x04,
    FA_LABEL = 0x08,
    FA_DIREC = 0x10,
    FA_ARCH = 0x20
};
struct ffblk {
    char ff_reserved[21];
    char ff_attrib;
    unsigned ff_ftime;
    unsigned ff_fdate;
    long ff_fsize;
    char ff_name[13];
};
int findfirst(const char* pattern, ffblk* block, int attrib);
int findnext(ffblk* block);

const char* getenv(const char* name);

// Power-on: every handle closed, no error recorded, no search open, no memory file, the
// arena free.
void reset();

// Conventional memory: a 640 KB arena handed out in 16-byte paragraphs.
// allocmem returns -1 on success (segment in *segp), else the largest block available;
// far_pointer is null unless the segment lies in an allocated block.
int allocmem(unsigned paragraphs, unsigned* segp);
int freemem(unsigned segment); // 0, or -1
uint8_t* far_pointer(unsigned segment, unsigned offset = 0);

} // namespace dos
