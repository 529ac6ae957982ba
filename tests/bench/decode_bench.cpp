// Decoding speed: samples per second through pix64 with the real reader (DOS file layer),
// keyboard polling (conio) and pixel writes (graphics library onto the host framebuffer).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "audio/voc_writer.h"
#include "dsp/signal.h"
#include "src/decode/pix_bw64.h"
#include "src/qv.h"
#include "tests/unit/test_support.h"

namespace {

// Ten 8-second pictures back to back at the receiver's 12048 Hz: 80 seconds of signal.
constexpr int pictures = 10;
constexpr unsigned rate = 12048;

encoder::Gray test_picture() {
    encoder::Gray p{encoder::columns, encoder::lines, {}};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.pixels.push_back(uint8_t((x * 255 / p.width + y * 16) % 256));
    return p;
}

void BM_pix64(benchmark::State& state) {
    const test_support::TempFolder folder;

    std::vector<uint8_t> samples;
    const auto one = encoder::signal(test_picture(), rate, true);
    for (int i = 0; i < pictures; ++i)
        samples.insert(samples.end(), one.begin(), one.end());
    const auto voc = audio_input::voc_file(samples, rate);
    test_support::write_file("TEMP.VOC", voc);

    test_support::headless_screen();
    std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "TEMP.VOC");

    for (auto _ : state)
        qv::pix64();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(samples.size()));
    state.counters["signal_seconds"] = double(samples.size()) / rate;
}
BENCHMARK(BM_pix64)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
