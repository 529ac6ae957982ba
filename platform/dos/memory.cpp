// Conventional memory: a 640 KB arena handed out in 16-byte paragraphs, first fit,
// with the Borland allocmem and freemem conventions.
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace dos {
namespace {

// Segment n maps to arena byte (n - first_segment) * 16, so each paragraph is one segment step.
constexpr unsigned paragraph = 16;
// 40960 paragraphs of 16 bytes make 655360 bytes, the 640 KB of conventional memory.
constexpr unsigned arena_paragraphs = 40960;
constexpr unsigned first_segment = 0x0100; // segment 0 stays unused: it reads as null

// A run of paragraphs starting at segment; used marks it as handed out.
struct Block {
    unsigned segment, paragraphs;
    bool used;
};

std::mutex arena_mutex;
alignas(paragraph) std::array<uint8_t, arena_paragraphs * paragraph> arena;
// Blocks in address order covering the whole arena.
const Block kWholeArena{first_segment, arena_paragraphs, false};
// Invariant: each block starts where the previous one ends, so the segments and sizes always add
// up to the whole arena.
std::vector<Block> blocks{kWholeArena};

// Returns 0 when no block is free; the caller holds arena_mutex.
unsigned largest_free() {
    unsigned largest = 0;
    for (const Block& b : blocks)
        if (!b.used) largest = std::max(largest, b.paragraphs);
    return largest;
}

// The block at at must already be free. Merging with the next block first leaves index at valid;
// only then is it folded into the previous one. For example, free 0x100/10, freed 0x10A/5 and free
// 0x10F/20 become one free block 0x100/35.
void merge_free_neighbours(size_t at) {
    if (at + 1 < blocks.size() && !blocks[at + 1].used) {
        blocks[at].paragraphs += blocks[at + 1].paragraphs;
        blocks.erase(blocks.begin() + long(at) + 1);
    }
    if (at > 0 && !blocks[at - 1].used) {
        blocks[at - 1].paragraphs += blocks[at].paragraphs;
        blocks.erase(blocks.begin() + long(at));
    }
}

} // namespace

// Success returns -1 and sets *segp, the Borland convention; failure records the error and returns
// a paragraph count.
int allocmem(unsigned paragraphs, unsigned* segp) {
    std::lock_guard lock(arena_mutex);
    auto fits = [paragraphs](const Block& b) { return !b.used && b.paragraphs >= paragraphs; };
    auto it = std::find_if(blocks.begin(), blocks.end(), fits);
    // A request for zero paragraphs or a null segp fails even when memory is free.
    if (paragraphs == 0 || !segp || it == blocks.end()) {
        detail::fail(ERROR_NOT_ENOUGH_MEMORY);
        return int(largest_free()); // DOS answers with the largest free block instead
    }
    // Splits off the unused tail as a new free block: asking 30 from free 0x100/100 leaves
    // 0x100/30 used and 0x11E/70 free. The insert invalidates it, so it is recovered from the
    // returned iterator.
    if (it->paragraphs > paragraphs)
        it = std::prev(blocks.insert(
            std::next(it), Block{it->segment + paragraphs, it->paragraphs - paragraphs, false}));
    it->paragraphs = paragraphs;
    it->used = true;
    *segp = it->segment;
    return -1;
}

// Only a used block's starting segment frees it, so freeing twice fails.
int freemem(unsigned segment) {
    std::lock_guard lock(arena_mutex);
    auto it = std::find_if(blocks.begin(), blocks.end(),
                           [segment](const Block& b) { return b.used && b.segment == segment; });
    if (it == blocks.end()) return detail::fail(ERROR_INVALID_BLOCK);
    it->used = false;
    merge_free_neighbours(size_t(it - blocks.begin()));
    return 0;
}

void detail::reset_memory() {
    std::lock_guard lock(arena_mutex);
    blocks = {kWholeArena};
}

// Null unless the segment lies inside a used block and the address is within the arena; segment
// 0x0101 at offset 4 gives arena byte 20.
uint8_t* far_pointer(unsigned segment, unsigned offset) {
    std::lock_guard lock(arena_mutex);
    bool allocated = std::any_of(blocks.begin(), blocks.end(), [segment](const Block& b) {
        return b.used && segment >= b.segment && segment < b.segment + b.paragraphs;
    });
    size_t address = size_t(segment - first_segment) * paragraph + offset;
    if (!allocated || address >= arena.size()) return nullptr;
    return arena.data() + address;
}

} // namespace dos
