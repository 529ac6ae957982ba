// The decoders side by side on weak signals: for each sender timing and noise level, the
// share of pixels within two levels of each decoder's own clean picture, and how many
// picture lines stay in place. A measurement printed as a table, not a test.
#include <cstdio>
#include <optional>

#include "tests/unit/demod_compare.h"

namespace {

using demod_compare::agreement;
using demod_compare::lines_in_place;

struct Sender {
    const char* name;
    demod_signals::Timing timing;
};

const Sender senders[] = {
    {"7 ms sync", {0.007}},
    {"6 ms sync", {0.006}},
    {"7 ms, clock +1%", {0.007, +0.01}},
    {"7 ms, clock -1%", {0.007, -0.01}},
};
const double snrs[] = {30, 20, 15, 10, 5, 0};
constexpr unsigned seeds = 2; // noise draws averaged per cell
constexpr auto half_sync_cycle = long(demod_signals::rate / (2 * encoder::sync_hz)); // samples

double percent(double share) {
    return 100 * share;
}

void measure(const Sender& sender) {
    const auto clean = demod_signals::signal(demod_signals::scene(), sender.timing);
    const auto quiet = demod_signals::with_noise(clean, std::nullopt);
    const auto classic_clean = demod_compare::classic_window(quiet);
    const auto robust_clean = demod_compare::robust_window(quiet);
    std::printf("%-16s  clean   robust agrees with classic on %.1f%% (%.1f%% at the encoder's "
                "full amplitude)\n",
                sender.name, percent(agreement(classic_clean, robust_clean)),
                percent(agreement(demod_compare::classic_window(clean),
                                  demod_compare::robust_window(clean))));
    // The same samples from half a sync cycle on: classic pairs its half-cycles into cycles
    // the other way, which moves its edges and line starts; its agreement with itself is
    // the jitter against which robust's is to be read.
    const std::vector<uint8_t> later(quiet.begin() + half_sync_cycle, quiet.end());
    std::printf("%-16s          classic agrees with itself started half a cycle later on %.1f%%\n",
                "", percent(agreement(classic_clean, demod_compare::classic_window(later))));
    for (double snr : snrs) {
        double classic = 0, robust = 0;
        int classic_lines = 0, robust_lines = 0;
        for (unsigned seed = 1; seed <= seeds; ++seed) {
            const auto noisy = demod_signals::with_noise(clean, snr, seed);
            const auto c = demod_compare::classic_window(noisy);
            const auto r = demod_compare::robust_window(noisy);
            classic += agreement(classic_clean, c) / seeds;
            robust += agreement(robust_clean, r) / seeds;
            classic_lines += lines_in_place(classic_clean, c);
            robust_lines += lines_in_place(robust_clean, r);
        }
        std::printf("%-16s  %3.0f dB  %7.1f%%  %7.1f%%     %5.1f   %5.1f\n", "", snr,
                    percent(classic), percent(robust), double(classic_lines) / seeds,
                    double(robust_lines) / seeds);
    }
}

} // namespace

int main() {
    std::printf(
        "pixels within two levels of the decoder's own clean picture; lines in place of %d\n",
        encoder::lines);
    std::printf("%-16s  %6s  %8s  %8s  %7s %7s\n", "sender", "SNR", "classic", "robust", "lines c",
                "lines r");
    for (const Sender& sender : senders)
        measure(sender);
    std::printf(
        "With clock error the receiver's decoder slants the picture and shifts its levels;\n"
        "robust takes both out, so there the two differ by design: the clean agreement\n"
        "is meant for the senders without clock error.\n");
    return 0;
}
