// FIR low-pass design: a windowed sinc. Written here because the filters are a few dozen
// taps designed once per input; a filter-design library would bring far more than this.
#pragma once
#include <vector>

namespace dsp {

// A linear-phase low-pass, unity gain at 0 Hz: a sinc cut off at `cutoff_hz` under a
// Hamming window, `span_seconds` long (an odd number of taps, at least 5, symmetric about
// the middle one). cutoff_hz from above 0 to below rate / 2.
//
// The response falls through -6 dB at cutoff_hz; the transition from the pass band
// (within 0.1 dB) to the stop band (at least 50 dB down) is about 3.3 / span_seconds Hz
// wide, centred on the cutoff.
std::vector<float> lowpass(double rate, double cutoff_hz, double span_seconds);

} // namespace dsp
