/*
 * Builds the running sum of each sample times its predecessor's conjugate, which frequency
 * readings take differences of.
 */
#include "dsp/pulse_pair.h"

namespace dsp {

PulsePair::PulsePair(std::span<const std::complex<float>> z, double rate, double centre_hz)
    : rate_(rate), centre_hz_(centre_hz), sum_(std::max<size_t>(z.size(), 1)) {
    // sum_[0] stays 0, so sum_[i] holds the first i steps' products; an empty z still leaves one
    // entry.
    for (size_t i = 1; i < z.size(); ++i)
        sum_[i] = sum_[i - 1] + Complex(z[i]) * std::conj(Complex(z[i - 1]));
}

} // namespace dsp
