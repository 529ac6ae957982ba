// The sound-file reader: header reads and byte delivery through the 512-byte buffer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "decode_fixtures.h"
#include "platform/dos/dos.h"

namespace {

using namespace decode_fixtures;

struct Block {
    float sr;
    Bytes samples;
};

// Reads the file block by block as the decoder's block loop does, collecting every
// sample handed out.
std::vector<Block> read_blocks(const Bytes& file) {
    using namespace qv;
    using qv::a, qv::length;
    open_reader(file);
    std::vector<Block> blocks;
    while (PIX_DONE == 0) {
        if (read_block_header()) {
            Block block{sr, {}};
            while (a < length && PIX_DONE == 0) {
                get_point();
                if (PIX_DONE == 0) block.samples.push_back(uint8_t(number));
            }
            blocks.push_back(block);
        }
        count_buff = 512;
        a = 0;
    }
    dos::close(fp1);
    return blocks;
}

struct ReaderCase {
    std::string name;
    Bytes file;
    std::vector<Block> expected;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes with(std::initializer_list<std::function<void(Bytes&)>> parts, bool terminator = true) {
    Bytes file = voc_header();
    for (const auto& part : parts)
        part(file);
    if (terminator) file.push_back(0);
    return file;
}

// Block 2's samples carry, at file offset 512, a header of their own: the reader drops
// the rest of the fill that carried block 1 and takes what lies at 512 as the next block.
Bytes decoy_at_512(size_t first_samples) {
    Bytes file = voc_header();
    add_type1(file, 173, counting(first_samples));
    Bytes rest = counting(600, 3);
    Bytes decoy;
    add_type1(decoy, 156, counting(5, 9)); // 10000 Hz
    decoy.push_back(0);
    add_type1(file, 173, rest);
    const size_t at = 512;
    std::copy(decoy.begin(), decoy.end(), file.begin() + long(at));
    return file;
}

std::vector<ReaderCase> reader_cases() {
    const Bytes header = voc_header();
    const Bytes thousand = counting(1000), six_hundred = counting(600, 1), fifty = counting(50, 2);
    return {
        {"OneBlockOverManyFills",
         with({[&](Bytes& f) { add_type1(f, 173, thousand); }}),
         {{12048, thousand}}},
        {"TwoConsecutiveBlocks",
         with({[&](Bytes& f) { add_type1(f, 173, six_hundred); },
               [&](Bytes& f) { add_type9(f, 44100, fifty); }}),
         {{12048, six_hundred}, {44100, fifty}}},
        {"BlockEndingInsideItsHeaderFill",
         decoy_at_512(10),
         {{12048, counting(10)}, {10000, counting(5, 9)}}},
        {"TinyBlockThenHeaderInShortFills",
         decoy_at_512(2),
         {{12048, counting(2)}, {10000, counting(5, 9)}}},
        {"Type9At44100", with({[&](Bytes& f) { add_type9(f, 44100, fifty); }}), {{44100, fifty}}},
        {"TimeConstant0Gives3906",
         with({[&](Bytes& f) { add_type1(f, 0, fifty); }}),
         {{3906, fifty}}},
        {"TerminatorRightAfterHeader", with({}), {}},
        {"OtherBlockTypeEnds",
         with({[&](Bytes& f) {
             f.push_back(2);
             put24(f, 4);
         }}),
         {}},
        {"TruncatedFileDeliversWhatItHolds",
         with({[&](Bytes& f) { add_type1(f, 173, six_hundred, 1002); }}, false),
         {{12048, six_hundred}}},
        {"NoTerminatorEndsAtEndOfFile",
         with({[&](Bytes& f) { add_type1(f, 173, fifty); }}, false),
         {{12048, fifty}}},
        {"Type1ShorterThanItsFields", with({[&](Bytes& f) { add_type1(f, 173, fifty, 1); }}), {}},
        {"Type9ShorterThanItsFields",
         with({[&](Bytes& f) { add_type9(f, 44100, fifty, 11); }}),
         {}},
        {"Type9RateZero", with({[&](Bytes& f) { add_type9(f, 0, fifty); }}), {}},
        {"EmptyFile", {}, {}},
        {"FileShorterThanItsHeader", Bytes(header.begin(), header.begin() + 10), {}},
        {"HeaderOfABlockCutShort",
         with({[&](Bytes& f) {
                  f.push_back(9);
                  put24(f, 100);
              }},
              false),
         {}},
    };
}

class ReaderTable : public DecodeTest, public testing::WithParamInterface<ReaderCase> {};

TEST_P(ReaderTable, DeliversExactlyTheBlocksSamples) {
    const auto blocks = read_blocks(GetParam().file);
    const auto& expected = GetParam().expected;
    ASSERT_EQ(blocks.size(), expected.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].sr, expected[i].sr) << "block " << i;
        EXPECT_EQ(blocks[i].samples, expected[i].samples) << "block " << i;
    }
    EXPECT_EQ(qv::PIX_DONE, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderTable, testing::ValuesIn(reader_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// The first fill carries the 26-byte file header, the 6-byte block header and 480
// samples; later fills are 512 bytes until the one that reaches the block's end.
TEST_F(DecodeTest, FillsFollowTheBlock) {
    using namespace qv;
    open_reader(with({[](Bytes& f) { add_type1(f, 173, counting(1000)); }}));
    ASSERT_TRUE(read_block_header());
    EXPECT_EQ(length, 1000u);
    EXPECT_EQ(count_buff, 32);
    for (int i = 0; i < 480; ++i)
        get_point();
    EXPECT_EQ(count_buff, 512);
    get_point(); // the second fill
    EXPECT_EQ(buff_size, 512);
    EXPECT_EQ(count_buff, 1);
    while (a < 992)
        get_point();
    get_point(); // the last fill asks for the 8 samples left
    EXPECT_EQ(buff_size, 8);
    EXPECT_EQ(a, 993u);
    dos::close(fp1);
}

} // namespace
