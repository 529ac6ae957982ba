// Robust demodulation speed: seconds of signal demodulated per second on one core.
#include <benchmark/benchmark.h>

#include "dsp/robust.h"
#include "tests/unit/demod_signals.h"

namespace {

// Ten pictures with their VIS headers back to back, at the given rate: about 90 seconds.
std::vector<uint8_t> pictures(unsigned rate) {
    std::vector<uint8_t> samples;
    const auto one = encoder::signal(demod_signals::scene(), rate, true);
    for (int i = 0; i < 10; ++i)
        samples.insert(samples.end(), one.begin(), one.end());
    return samples;
}

void demodulate(benchmark::State& state, const std::vector<uint8_t>& samples, unsigned rate) {
    for (auto _ : state)
        benchmark::DoNotOptimize(demod::robust_window(samples, rate, {}));
    const double seconds = double(samples.size()) / rate;
    state.counters["x_real_time"] =
        benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_robust_window(benchmark::State& state) {
    const auto rate = unsigned(state.range(0));
    demodulate(state, pictures(rate), rate);
}
BENCHMARK(BM_robust_window)
    ->Arg(12048)
    ->Arg(44100)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Weak signals take the slower way: long averages bounded by the edges found along each line.
void BM_robust_window_weak(benchmark::State& state) {
    const auto rate = unsigned(state.range(0));
    demodulate(state, demod_signals::with_noise(pictures(rate), double(state.range(1))), rate);
}
BENCHMARK(BM_robust_window_weak)
    ->Args({12048, 5})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
