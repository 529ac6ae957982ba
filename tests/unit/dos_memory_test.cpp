// The conventional-memory arena: first fit in paragraphs, Borland return conventions.
#include "platform/dos/dos.h"

#include <gtest/gtest.h>

namespace {

// Other tests may hold small blocks, so sizes here are large and relative to what is free.
unsigned largest_free() {
    unsigned segment = 0;
    return unsigned(dos::allocmem(0xFFFF, &segment));
}

TEST(DosMemory, AllocatesUsableBlocksAndGivesThemBack) {
    unsigned before = largest_free();
    ASSERT_GE(before, 4000u);
    unsigned a = 0, b = 0;
    ASSERT_EQ(dos::allocmem(1000, &a), -1);
    ASSERT_EQ(dos::allocmem(1, &b), -1);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(b, a + 1000);
    uint8_t* block = dos::far_pointer(a);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(dos::far_pointer(a, 16), dos::far_pointer(a + 1));
    block[1000 * 16 - 1] = 0xAA; // the whole block is ours
    EXPECT_EQ(dos::freemem(a), 0);
    EXPECT_EQ(dos::freemem(b), 0);
    EXPECT_EQ(largest_free(), before);
}

TEST(DosMemory, RefusesWhatItCannotGiveAndReportsTheLargestBlock) {
    unsigned largest = largest_free(), segment = 0;
    EXPECT_EQ(dos::allocmem(0, &segment), int(largest));
    EXPECT_EQ(dos::allocmem(largest + 1, &segment), int(largest));
    EXPECT_EQ(dos::extended_error(), dos::ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_LE(largest, 40960u);
}

TEST(DosMemory, UnknownSegmentsAreRefused) {
    unsigned a = 0;
    ASSERT_EQ(dos::allocmem(4000, &a), -1);
    EXPECT_EQ(dos::freemem(a + 1), -1);
    EXPECT_EQ(dos::extended_error(), dos::ERROR_INVALID_BLOCK);
    EXPECT_EQ(dos::far_pointer(0), nullptr);
    ASSERT_EQ(dos::freemem(a), 0);
    EXPECT_EQ(dos::freemem(a), -1); // freed twice
    EXPECT_EQ(dos::far_pointer(a), nullptr);
}

TEST(DosMemory, AdjacentFreeBlocksMerge) {
    unsigned largest = largest_free();
    ASSERT_GE(largest, 4000u);
    unsigned a = 0, b = 0, c = 0, whole = 0;
    ASSERT_EQ(dos::allocmem(largest / 4, &a), -1);
    ASSERT_EQ(dos::allocmem(largest / 4, &b), -1);
    ASSERT_EQ(dos::allocmem(largest / 4, &c), -1);
    ASSERT_EQ(dos::freemem(a), 0);
    ASSERT_EQ(dos::freemem(c), 0); // merges with the free space behind it
    ASSERT_EQ(dos::freemem(b), 0); // joins both neighbours
    EXPECT_EQ(largest_free(), largest);
    ASSERT_EQ(dos::allocmem(largest, &whole), -1);
    EXPECT_EQ(whole, a);
    EXPECT_EQ(dos::freemem(whole), 0);
}

} // namespace
