// In-memory files in the DOS's root, as an emulator's virtual drive holds them: a tool hands
// the program a file without writing one to disk (or shows it a host file under a DOS name),
// and collects what the program writes.
#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/ascii.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"

namespace dos {
namespace {

// name is stored without trailing blanks; file is shared with any handle opened on it.
struct Entry {
    std::string name;
    std::shared_ptr<detail::MemoryFile> file;
};

std::mutex table_mutex;
// Guarded by table_mutex; no two entries have names equal ignoring case.
std::vector<Entry> table;

// Trailing blanks are dropped so "A.TXT  " and "A.TXT" name the same entry.
std::string_view without_trailing_blanks(std::string_view name) {
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    return name;
}

// Replaces any entry of the same name ignoring case; a handle already open keeps the old file
// alive through its shared_ptr.
void add(std::string_view name, std::shared_ptr<detail::MemoryFile> file) {
    name = without_trailing_blanks(name);
    std::lock_guard lock(table_mutex);
    std::erase_if(table,
                  [name](const Entry& e) { return platform::same_ignoring_case(e.name, name); });
    table.push_back({std::string(name), std::move(file)});
}

} // namespace

// Case-insensitive lookup returning a shared pointer to the file, or null.
std::shared_ptr<detail::MemoryFile> detail::find_memory_file(std::string_view name) {
    name = without_trailing_blanks(name);
    std::lock_guard lock(table_mutex);
    const auto it = std::find_if(table.begin(), table.end(), [name](const Entry& e) {
        return platform::same_ignoring_case(e.name, name);
    });
    return it == table.end() ? nullptr : it->file;
}

// Read-only unless access is MemoryAccess::writable.
void add_memory_file(std::string_view name, std::vector<uint8_t> bytes, MemoryAccess access) {
    auto file = std::make_shared<detail::MemoryFile>();
    file->bytes = std::move(bytes);
    file->writable = access == MemoryAccess::writable;
    add(name, std::move(file));
}

// bytes stay empty; opening reads from host_path instead.
void add_host_file(std::string_view name, const std::string& host_path) {
    auto file = std::make_shared<detail::MemoryFile>();
    file->host_path = host_path;
    add(name, std::move(file));
}

// A streamed file may be opened only once.
void add_streamed_file(std::string_view name, Producer produce) {
    auto file = std::make_shared<detail::MemoryFile>();
    file->stream = std::move(produce);
    add(name, std::move(file));
}

bool is_memory_file(const char* name) {
    return detail::find_memory_file(name ? name : "") != nullptr;
}

// The bytes are copied under the file's lock, so a write through a handle cannot change them
// mid-copy; empty when no file has that name.
std::vector<uint8_t> memory_file_bytes(const char* name) {
    const auto file = detail::find_memory_file(name ? name : "");
    if (!file) return {};
    std::lock_guard lock(file->lock);
    return file->bytes;
}

// Handles still open keep their files through their shared pointers.
void remove_memory_files() {
    std::lock_guard lock(table_mutex);
    table.clear();
}

} // namespace dos
