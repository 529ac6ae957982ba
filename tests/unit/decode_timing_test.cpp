// Half-cycle timing: interpolated crossings, the carry between half-cycles, the floor.
#include <gtest/gtest.h>

#include "decode_fixtures.h"
#include "platform/dos/dos.h"

namespace {

using namespace decode_fixtures;

class TimingTest : public DecodeTest {
  protected:
    void SetUp() override {
        DecodeTest::SetUp();
        qv::fp1 = -1;
    }
    // One block of the samples at the rate; the first sample taken, as the decoder does.
    void start(const Bytes& samples, uint32_t rate) {
        Bytes file = voc_header();
        add_type9(file, rate, samples);
        file.push_back(0);
        close_file();
        open_reader(file);
        ASSERT_TRUE(qv::read_block_header());
        qv::sample_time = 1 / qv::sr;
        qv::get_point();
    }
    void TearDown() override {
        close_file();
        DecodeTest::TearDown();
    }
    static void close_file() {
        if (qv::fp1 >= 0) dos::close(qv::fp1);
        qv::fp1 = -1;
    }
};

// The examples: a crossing between 200 and 100 lies 0.73 of an interval after 200, and
// the 0.28 measured from 128 is carried (1.01 in all); upward from 100 to 200, 0.27 before
// the crossing and 0.73 carried. The duration adds one whole interval from the entry.
TEST_F(TimingTest, CrossingsInterpolateAndCarry) {
    struct Crossing {
        Bytes samples;
        void (*routine)();
        float* duration;
        float before, carried;
    };
    const Crossing crossings[] = {{{200, 100}, qv::positive, &qv::timep, 0.73f, 0.28f},
                                  {{100, 200}, qv::negative, &qv::timen, 0.27f, 0.73f}};
    for (const auto& c : crossings) {
        start(c.samples, 4000);
        qv::n6 = 0; // no carry from before
        const float st = qv::sample_time;
        c.routine();
        EXPECT_FLOAT_EQ(qv::n8, c.before * st) << int(c.samples[0]);
        EXPECT_FLOAT_EQ(qv::n6, c.carried * st) << int(c.samples[0]);
        EXPECT_FLOAT_EQ(*c.duration, (1 + c.before) * st) << int(c.samples[0]);
    }
}

TEST_F(TimingTest, ShortHalfCycleIsFloored) {
    start({200, 100}, 12048); // 1.73 intervals are 0.000144 s
    qv::positive();
    EXPECT_EQ(qv::timep, 0.000217f);
    start({100, 200}, 12048);
    qv::negative();
    EXPECT_EQ(qv::timen, 0.000217f);
}

TEST_F(TimingTest, Sample128IsPositiveAnd127Negative) {
    start({200, 128, 127, 200}, 4000);
    qv::positive();
    EXPECT_EQ(qv::n9, 128.0f);
    EXPECT_EQ(qv::number, 127);
    start({100, 127, 128, 100}, 4000);
    qv::negative();
    EXPECT_EQ(qv::n9, 127.0f);
    EXPECT_EQ(qv::number, 128);
}

// At the block's end no sample is taken: the old n9 and n6 make the duration.
TEST_F(TimingTest, EnteringAtTheBlocksEndUsesWhatIsLeft) {
    start({200}, 4000);
    qv::n9 = 150;
    qv::n6 = 0.0003f;
    qv::positive();
    EXPECT_EQ(qv::a, qv::length);
    EXPECT_EQ(qv::n9, 150.0f);
    EXPECT_EQ(qv::n3, 1.0f); // 150 - 200 is no step across a crossing
    EXPECT_FLOAT_EQ(qv::timep, 0.0003f + 23 * qv::sample_time);
}

// Driven as the decoder drives it (one sample taken between the calls), each full cycle
// of a steady square wave measures its length plus the extra n4a of its downward crossing.
TEST_F(TimingTest, HandOverMakesSteadyFullCycles) {
    Bytes samples;
    square(samples, 3, 20);
    start(samples, 4000);
    const float st = qv::sample_time;
    for (int half = 0; half < 30; ++half) {
        if (qv::number > 127)
            qv::positive();
        else
            qv::negative();
        if (half > 2) {
            EXPECT_NEAR(qv::timep + qv::timen, 6.005f * st, 1e-9) << "half-cycle " << half;
        }
        qv::get_point();
    }
}

} // namespace
