// Decimation: a FIR filter evaluated only at the samples kept. Plain loops serve: the
// filters are a few dozen taps, and an FFT would pay only for filters many times longer.
#pragma once
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace dsp {

// Every `factor`-th sample of x filtered by `taps` (odd in number, centred: output m lies
// at input m * factor, with no delay); samples beyond either end count as 0. Output:
// x.size() / factor samples. factor at least 1; the taps should cut off below
// rate / (2 * factor) or what lies above folds into the band.
std::vector<std::complex<float>> decimate(std::span<const std::complex<float>> x,
                                          const std::vector<float>& taps, size_t factor);

} // namespace dsp
