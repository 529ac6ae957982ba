// The CTVDSK.DRV image: a 16-byte header naming the driver, its version and the function
// numbers it offers, then a line of text. Written at build time, checked on every call.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sb::image {

constexpr char kMagic[8] = {'Q', 'V', '8', 'V', 'O', 'I', 'C', 'E'};
constexpr uint16_t kVersion = 0x0100;
constexpr size_t kHeaderSize = 16;
constexpr char kText[] = "qv8 disk voice driver\r\n\x1A";

// Function numbers.
enum : unsigned {
    FN_VERSION = 0,
    FN_BASE = 1,
    FN_INT = 2,
    FN_INIT = 3,
    FN_SPEAKER = 4,
    FN_STATUS_ADDR = 5,
    FN_OUTPUT = 6,
    FN_INPUT = 7,
    FN_STOP = 8,
    FN_TERMINATE = 9,
    FN_PAUSE = 10,
    FN_CONTINUE = 11,
    FN_BREAK_LOOP = 12,
    FN_ERROR = 14,
    FN_DMA = 19,
};
constexpr uint32_t kFunctions =
    1u << FN_VERSION | 1u << FN_BASE | 1u << FN_INT | 1u << FN_INIT | 1u << FN_SPEAKER |
    1u << FN_STATUS_ADDR | 1u << FN_OUTPUT | 1u << FN_INPUT | 1u << FN_STOP | 1u << FN_TERMINATE |
    1u << FN_PAUSE | 1u << FN_CONTINUE | 1u << FN_BREAK_LOOP | 1u << FN_ERROR | 1u << FN_DMA;

// Header layout (little-endian): magic[8], version u16, header size u16, function mask u32.
constexpr size_t kVersionAt = 8, kHeaderSizeAt = 10, kFunctionsAt = 12;

} // namespace sb::image
