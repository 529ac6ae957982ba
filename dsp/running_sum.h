// Running sums read between their samples: sum[i] holds the sum of the first i values, and
// the sum up to a fraction of a sample lies on the straight line between its neighbours.
#pragma once
#include <algorithm>
#include <cstddef>
#include <span>

namespace dsp {

// The running sum at u (0 .. sum.size() - 1; past the end, the last); T is complex.
template <class T> T running_sum_at(std::span<const T> sum, double u) {
    const auto i = std::min(size_t(u), sum.size() - 1);
    return i + 1 < sum.size()
               ? sum[i] + typename T::value_type(u - double(i)) * (sum[i + 1] - sum[i])
               : sum[i];
}

} // namespace dsp
