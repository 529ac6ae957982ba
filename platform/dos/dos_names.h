// DOS name rules and resets shared by the file, search, memory and error parts of the DOS layer.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace dos::detail {

// A DOS name turned into a Linux path. parent_found is false when a directory on the
// way does not exist, which DOS reports as "path not found" rather than "file not found".
struct Resolved {
    std::string path;
    bool parent_found = true;
};
Resolved resolve_name(std::string_view name);
std::string root_directory(); // the root folder as a path to open: "." for the working one

// The DOS wildcard match of one 8.3 name, name and extension parts compared separately.
bool wildcard_match(std::string_view pattern, std::string_view name);

// An in-memory file; handles share it, its lock guards the bytes.
struct MemoryFile {
    std::mutex lock;
    std::vector<uint8_t> bytes;
    bool writable = false;
    std::string host_path; // a mounted host file: read from there instead
    Producer stream;       // a streamed file: its bytes made as they are read
    bool opened = false;   // a streamed file has been opened (it opens once)
};
std::shared_ptr<MemoryFile> find_memory_file(std::string_view name); // null when none

void reset_searches(); // forgets every directory search
void reset_memory();   // frees the whole arena

// Records dos_code as the DOS extended error of a failed call and returns -1.
int fail(int dos_code);

} // namespace dos::detail
