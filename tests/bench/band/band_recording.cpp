// Writes a synthetic band recording for measuring qv8-monitor's detection: noise, speech-
// like bursts, steady carriers and other modes' line rhythms, with 8-second pictures at
// random moments at SNRs from 30 to 5 dB (6 kHz band), sent with and without header,
// 6 and 7 ms syncs, clocks 1% off, back to back and cut short.
// usage: band_recording OUT.raw TRUTH.tsv [MINUTES] [SEED]
// OUT.raw: 8-bit unsigned mono at 12048 Hz. TRUTH.tsv: one line per picture: start of
// its first line sync (s), lines, SNR (dB), line period (s), description.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/unit/band_signal.h"

namespace {

constexpr double rate = 12048;
constexpr double noise_rms = 0.018; // of full scale
const int snrs[] = {30, 25, 20, 15, 10, 5};

struct Writer {
    std::FILE* raw;
    std::FILE* truth;
    double written = 0; // seconds
    uint32_t seed;

    // Noise over the piece, then out.
    void put(band::Recording& r) {
        r.add_noise(noise_rms);
        const auto samples = r.samples();
        std::fwrite(samples.data(), 1, samples.size(), raw);
        written += r.seconds();
    }
};

double amplitude_for(double snr) {
    return noise_rms * std::sqrt(2 * std::pow(10, snr / 10));
}

// A distractor of a few seconds to a minute.
void distractor(band::Recording& r, std::mt19937& random) {
    std::uniform_real_distribution<double> seconds(3, 40), level(0.05, 0.6);
    const double a = level(random);
    switch (random() % 6) {
    case 0:
        r.silence(seconds(random));
        break; // the noise alone
    case 1:
        r.speech(seconds(random), a);
        break;
    case 2:
        r.tone(1200, seconds(random), a);
        break; // a steady carrier on the sync tone
    case 3:
        r.tone(1500 + 100.0 * double(random() % 9), seconds(random), a);
        break;
    case 4: { // a slower mode's rhythm: 5 ms syncs every 446 ms
        for (double t = 0; t < seconds(random) / 3; t += 0.446) {
            r.tone(1200, 0.005, a);
            r.speech(0.441, a);
        }
        break;
    }
    default: { // 9 ms syncs every 150 ms with busy content
        for (int line = 0; line < 100; ++line) {
            r.tone(1200, 0.009, a);
            for (int i = 0; i < 47; ++i)
                r.tone(1500 + 800.0 * double(random() % 256) / 255, 0.003, a);
        }
        break;
    }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: band_recording OUT.raw TRUTH.tsv [MINUTES] [SEED]\n");
        return 2;
    }
    const double minutes = argc > 3 ? std::atof(argv[3]) : 60;
    const uint32_t seed = argc > 4 ? uint32_t(std::atoi(argv[4])) : 1;
    Writer w{std::fopen(argv[1], "wb"), std::fopen(argv[2], "w"), 0, seed};
    if (!w.raw || !w.truth) {
        std::fprintf(stderr, "band_recording: cannot write\n");
        return 1;
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> lines_cut(16, 110);
    int n = 0;
    while (w.written < minutes * 60) {
        band::Recording gap(rate, uint32_t(random()));
        distractor(gap, random);
        w.put(gap);

        const double snr = snrs[n % 6];
        const int variant = (n / 6) % 8;
        band::Sender s;
        s.sync_seconds = variant % 2 ? 0.006 : 0.007;
        s.clock = variant % 3 == 0 ? 1.0 : variant % 3 == 1 ? 1.01 : 0.99;
        s.header = variant % 4 >= 2;
        s.lines = variant == 5 ? lines_cut(random) : 120;
        const bool back_to_back = variant == 7 || variant == 1;
        band::Recording r(rate, uint32_t(random()));
        r.silence(0.2);
        const double a = amplitude_for(snr);
        for (int picture = 0; picture < (back_to_back ? 2 : 1); ++picture) {
            if (picture == 1) r.silence(0.1);
            const double start = r.picture(s, a);
            std::fprintf(w.truth, "%.4f\t%d\t%g\t%.6f\t%s sync %g ms clock %g%s%s\n",
                         w.written + start, s.lines, snr, s.clock / 15,
                         s.header ? "header" : "plain", s.sync_seconds * 1000, s.clock,
                         s.lines < 120 ? " cut short" : "", back_to_back ? " back to back" : "");
        }
        r.silence(0.3);
        w.put(r);
        ++n;
    }
    std::fclose(w.raw);
    std::fclose(w.truth);
    return 0;
}
