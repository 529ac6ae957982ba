// The monitor's picture detector: samples a second over a minute of band noise with
// pictures, at the receiver's rate and at 48000 Hz. The whole pipeline (input, detector,
// decoder, PNG) is measured by tests/bench/detection.py.
#include <benchmark/benchmark.h>

#include "dsp/detector.h"
#include "tests/unit/band_signal.h"

namespace {

void BM_detector(benchmark::State& state) {
    const double rate = double(state.range(0));
    band::Recording r(rate);
    for (int i = 0; i < 6; ++i) {
        r.speech(1.5, 0.3);
        r.picture({}, 0.5);
    }
    r.add_noise(band::noise_for(0.5, 10, rate));
    const auto samples = r.samples();
    std::vector<detector::Event> events;
    for (auto _ : state) {
        detector::Detector d(rate);
        events.clear();
        d.feed(samples.data(), samples.size(), events);
        benchmark::DoNotOptimize(events.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(samples.size()));
    state.counters["x_real_time"] = benchmark::Counter(
        double(samples.size()) / rate * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_detector)->Arg(12048)->Arg(48000)->Unit(benchmark::kMillisecond);

} // namespace
