// DOS directory search (find-first, find-next) over a sorted Linux listing.
#include "platform/ascii.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

namespace dos {
namespace {

struct Search {
    unsigned id = 0; // 0: the slot is free
    std::string dir;
    int attrib = 0;
    std::vector<std::string> names; // matches in the order they are returned
    size_t next = 0;
};

// Programs may abandon a search without running it to its end, so the table is
// small and a new search takes the place of the oldest one when it is full.
constexpr size_t search_slots = 16;
std::mutex searches_mutex;
std::array<Search, search_slots> searches;
unsigned last_id = 0;

unsigned block_id(const ffblk* block) {
    unsigned id;
    std::memcpy(&id, block->ff_reserved, sizeof id);
    return id;
}

void set_block_id(ffblk* block, unsigned id) {
    std::memset(block->ff_reserved, 0, sizeof block->ff_reserved);
    std::memcpy(block->ff_reserved, &id, sizeof id);
}

Search* find_search(unsigned id) {
    if (id == 0) return nullptr;
    auto it = std::find_if(searches.begin(), searches.end(),
                           [id](const Search& s) { return s.id == id; });
    return it == searches.end() ? nullptr : &*it;
}

Search& free_slot() {
    auto it = std::min_element(searches.begin(), searches.end(),
                               [](const Search& a, const Search& b) { return a.id < b.id; });
    return *it;
}

// DOS packs a time as hours:5 minutes:6 seconds/2:5 and a date as (year-1980):7
// month:4 day:5, in local time; times outside 1980-2107 are clamped.
void set_dos_time(ffblk* block, time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    if (t.tm_year < 80) {
        block->ff_ftime = 0;
        block->ff_fdate = 1 << 5 | 1;
        return;
    }
    if (t.tm_year > 207) {
        block->ff_ftime = 23 << 11 | 59 << 5 | 29;
        block->ff_fdate = 127 << 9 | 12 << 5 | 31;
        return;
    }
    block->ff_ftime = unsigned(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    block->ff_fdate = unsigned((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

// Fills the block from an entry of the search; false when the entry is not one the
// search may return (it vanished, or is neither an ordinary file nor an allowed directory).
bool fill_block(const Search& search, const std::string& name, ffblk* block) {
    struct stat st;
    if (::stat((search.dir + "/" + name).c_str(), &st) != 0) return false;
    bool directory = S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(directory && (search.attrib & FA_DIREC))) return false;
    block->ff_attrib = char(directory ? FA_DIREC : FA_ARCH);
    if (!(st.st_mode & S_IWUSR)) block->ff_attrib = char(block->ff_attrib | FA_RDONLY);
    block->ff_fsize = directory ? 0 : long(st.st_size);
    set_dos_time(block, st.st_mtime);
    std::snprintf(block->ff_name, sizeof block->ff_name, "%s", name.c_str());
    return true;
}

void end_search(Search& search, ffblk* block) {
    search = Search{};
    set_block_id(block, 0);
}

// Hands out the next entry of the search, or ends it and returns -1. A search whose
// last entry has been handed out ends at once, so searches run to their end hold no slot.
int next_of(Search& search, ffblk* block) {
    while (search.next < search.names.size()) {
        if (!fill_block(search, search.names[search.next++], block)) continue;
        if (search.next == search.names.size()) end_search(search, block);
        return 0;
    }
    end_search(search, block);
    return detail::fail(ERROR_NO_MORE_FILES);
}

struct Pattern {
    std::string dir, wildcard;
};

Pattern split_pattern(std::string_view pattern) {
    size_t cut = pattern.find_last_of("\\/");
    if (cut == std::string_view::npos) return {detail::root_directory(), std::string(pattern)};
    std::string dir(pattern.substr(0, cut + 1));
    return {detail::resolve_name(dir).path, std::string(pattern.substr(cut + 1))};
}

// Case-insensitive order, ties broken by the exact bytes so the order is total.
bool less_ignoring_case(std::string_view a, std::string_view b) {
    auto key = [](char c) { return (unsigned char)platform::ascii_upper(c); };
    bool shorter = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                [&](char x, char y) { return key(x) < key(y); });
    if (shorter || !platform::same_ignoring_case(a, b)) return shorter;
    return a < b;
}

std::vector<std::string> matching_names(DIR* listing, const std::string& wildcard) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (detail::wildcard_match(wildcard, entry->d_name)) names.emplace_back(entry->d_name);
    std::sort(names.begin(), names.end(), less_ignoring_case);
    return names;
}

} // namespace

void detail::reset_searches() {
    std::lock_guard lock(searches_mutex);
    searches = {};
    last_id = 0;
}

int findfirst(const char* pattern, ffblk* block, int attrib) {
    set_block_id(block, 0);
    Pattern where = split_pattern(pattern ? pattern : "");
    if (where.dir.empty()) where.dir = detail::root_directory();
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(where.dir.c_str()), ::closedir);
    if (!listing) return detail::fail(ERROR_PATH_NOT_FOUND);
    std::lock_guard lock(searches_mutex);
    Search& search = free_slot();
    search = Search{++last_id, where.dir, attrib, matching_names(listing.get(), where.wildcard)};
    if (search.id == 0) search.id = ++last_id; // the counter wrapped; 0 marks a free slot
    set_block_id(block, search.id);
    if (next_of(search, block) == 0) return 0;
    return detail::fail(ERROR_FILE_NOT_FOUND);
}

int findnext(ffblk* block) {
    std::lock_guard lock(searches_mutex);
    Search* search = find_search(block_id(block));
    if (!search) return detail::fail(ERROR_NO_MORE_FILES);
    return next_of(*search, block);
}

} // namespace dos
