// The decoders on the air: for each impairment and severity, the share of pixels within
// two levels of each decoder's own picture of the same sender unimpaired, the vertical
// move (line positions) that best aligns the two, and what the monitor's picture
// detector finds. A measurement printed as a table, not a test.
//
//   qv8_air_table [SECTION...]   sections: senders mistune header clicks fading carrier
//                                clock receiver codec (all when none is named)
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "dsp/detector.h"
#include "dsp/front_end.h"
#include "src/qv.h"
#include "tests/unit/air_signals.h"
#include "tests/unit/codec_signals.h"
#include "tests/unit/demod_compare.h"

namespace {

using air::Codec;
using air::Impairments;
using air::through;
constexpr double rate = demod_signals::rate;

struct Sender {
    const char* name;
    demod_signals::Timing timing;
};

// The sender most sections use; senders[4] is this same value, so the header and mistune rows line
// up with its senders rows.
const Sender with_header{"hdr 7ms 66.7", {0.007, 0, -1, 1.0 / 15, true}};
const Sender senders[] = {
    {"7ms 66.7", {0.007}},
    {"6ms 66.7", {0.006}},
    {"7ms 67.0", {0.007, 0, -1, 0.067}},
    {"6ms 67.0", {0.006, 0, -1, 0.067}},
    with_header,
    {"hdr 6ms 66.7", {0.006, 0, -1, 1.0 / 15, true}},
    {"hdr 7ms 67.0", {0.007, 0, -1, 0.067, true}},
    {"hdr 6ms 67.0", {0.006, 0, -1, 0.067, true}},
};

// What the monitor's detector finds: pictures, the first one's start against the true
// first sync (line periods) and its lines.
struct Found {
    int pictures = 0;
    double start_error = 0;
    int lines = 0;
};

// All samples go in at once, and finish flushes a picture still open at the end. Only ended events
// count, and only the first one sets start_error and lines; a start 2 * rate / 15 samples after
// first_sync gives +2.00.
Found detect(const std::vector<uint8_t>& samples, double first_sync) {
    detector::Detector d(rate, qv::sync);
    std::vector<detector::Event> events;
    d.feed(samples.data(), samples.size(), events);
    d.finish(events);
    Found found;
    for (const auto& e : events) {
        if (e.kind != detector::Event::ended) continue;
        if (found.pictures++ == 0) {
            found.start_error = (e.picture.start - first_sync) / (rate / 15);
            found.lines = e.picture.lines;
        }
    }
    return found;
}

// The header's length ahead of the first sync, before any clock stretch; it is used only for
// senders with a header.
constexpr double header_seconds = 0.910;

struct Row {
    const char* label;
    Impairments impairments;
    Codec codec = Codec::none;
};

// classic and robust are means over the seeds, because each seed adds its agreement divided by
// seeds.
struct Figures {
    double classic = 0, robust = 0;
    int classic_shift = 0, robust_shift = 0; // the largest over the seeds
    Found found;
};

// None where the row's codec tools failed.
std::optional<Figures> measure(const Sender& sender, const Row& row, unsigned seeds) {
    // The reference is built once, through on_air with no impairment, and each decoder's picture
    // of it is what every seed is scored against.
    const auto clean = demod_signals::signal(demod_signals::scene(), sender.timing);
    const Impairments none{};
    const auto reference = air::on_air(clean, rate, none);
    const auto classic_clean = demod_compare::classic_window(reference);
    const auto robust_clean = demod_compare::robust_window(reference);
    Figures f;
    // Keeps the move of larger magnitude and the earlier one on a tie: -3 against +2 stays -3.
    const auto larger = [](int a, int b) { return std::abs(b) > std::abs(a) ? b : a; };
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        Impairments impairments = row.impairments;
        impairments.seed = seed;
        const auto samples = through(row.codec, air::on_air(clean, rate, impairments));
        // An empty result means the codec tools failed, and the whole row is dropped even if
        // earlier seeds were measured.
        if (samples.empty()) return std::nullopt;
        const auto c = demod_compare::classic_window(samples);
        const auto r = demod_compare::robust_window(samples);
        f.classic += demod_compare::agreement(classic_clean, c) / seeds;
        f.robust += demod_compare::agreement(robust_clean, r) / seeds;
        f.classic_shift = larger(f.classic_shift, demod_compare::shift(classic_clean, c));
        f.robust_shift = larger(f.robust_shift, demod_compare::shift(robust_clean, r));
        // The detector runs on seed 1 only, so found describes one run, not a mean. With a header,
        // a card clock of +2%, no sender clock error and a 0.5 s margin, the first sync is (0.5 +
        // 0.910 * 1.02) * rate = 1.4282 * rate samples in.
        if (seed == 1) {
            // The margin is added after the card's clock has stretched the transmission.
            const double first_sync =
                (impairments.margin_seconds + (sender.timing.header ? header_seconds : 0) *
                                                  (1 + sender.timing.clock_error) *
                                                  (1 + impairments.clock_error)) *
                rate;
            f.found = detect(samples, first_sync);
        }
    }
    return f;
}

// A row that cannot be measured says so in place of its figures.
void print_skipped(const Sender& sender, const char* label) {
    std::printf("%-13s %-26s skipped: the codec tools failed\n", sender.name, label);
    std::fflush(stdout);
}

// Prints classic agreement and move, robust agreement and move, then the pictures found, the start
// error in lines and the first picture's lines; an agreement of 0.953 prints as 95.3%. The flush
// shows each row before the next is measured.
void print(const Sender& sender, const Row& row, unsigned seeds = 1) {
    const auto figures = measure(sender, row, seeds);
    if (!figures) return print_skipped(sender, row.label);
    const Figures& f = *figures;
    std::printf("%-13s %-26s %6.1f%% %+4d  %6.1f%% %+4d   %d %+6.2f %4d\n", sender.name, row.label,
                100 * f.classic, f.classic_shift, 100 * f.robust, f.robust_shift, f.found.pictures,
                f.found.start_error, f.found.lines);
    std::fflush(stdout);
}

// Only snr_db is set; every other impairment keeps the defaults of Impairments.
Impairments noise(double snr) {
    Impairments i;
    i.snr_db = snr;
    return i;
}

// 24 rows: eight senders at three noise levels, two seeds each; the label ternary covers exactly
// the three listed levels.
void senders_section() {
    for (const Sender& s : senders)
        for (double snr : {30.0, 15.0, 5.0})
            print(s, {snr == 30 ? "30 dB" : snr == 15 ? "15 dB" : "5 dB", noise(snr)}, 2);
}

void mistune_section() {
    for (double snr : {30.0, 15.0})
        for (double hz : {0.0, -12.0, +50.0, -60.0, +100.0, -100.0, +150.0, -150.0, +200.0, -200.0,
                          +250.0, -250.0}) {
            Impairments i = noise(snr);
            i.mistune_hz = hz;
            // E.g. "-12 Hz, 15 dB"; the Row keeps only the pointer, which stays valid because
            // print returns before label goes out of scope.
            const std::string label =
                std::to_string(int(hz)) + " Hz, " + std::to_string(int(snr)) + " dB";
            print(with_header, {label.c_str(), i});
        }
}

// Four noise levels on the header sender only, three seeds each.
void header_section() {
    for (double snr : {12.0, 10.0, 8.0, 5.0}) {
        const std::string label = std::to_string(int(snr)) + " dB";
        print(with_header, {label.c_str(), noise(snr)}, 3);
    }
}

// Each click rate is measured on two senders, so each label appears twice, told apart by the
// sender column.
void clicks_section() {
    for (double per_second : {5.0, 20.0, 50.0}) {
        Impairments i = noise(30);
        i.clicks_per_second = per_second;
        const std::string label = std::to_string(int(per_second)) + "/s clicks, 30 dB";
        print(with_header, {label.c_str(), i}, 2);
        print(senders[0], {label.c_str(), i}, 2);
    }
}

// 12 rows: two fade shapes at three fade rates and two noise levels, always 20 dB deep; e.g.
// "random 20dB 1.0Hz, 15 dB".
void fading_section() {
    for (air::FadeShape shape : {air::FadeShape::sine, air::FadeShape::random})
        for (double hz : {0.2, 1.0, 2.0})
            for (double snr : {30.0, 15.0}) {
                Impairments i = noise(snr);
                i.fade = shape;
                i.fade_db = 20;
                i.fade_hz = hz;
                char label[64];
                std::snprintf(label, sizeof label, "%s 20dB %.1fHz, %.0f dB",
                              shape == air::FadeShape::sine ? "sine" : "random", hz, snr);
                print(senders[0], {label, i});
            }
}

void carrier_section() {
    for (double db : {-10.0, 0.0})
        for (double hz : {1100.0, 1500.0, 1900.0, 2000.0, 2400.0}) {
            Impairments i = noise(20);
            i.carrier_db = db;
            i.carrier_hz = hz;
            char label[64];
            // E.g. "-10 dB at 1900 Hz, 20 dB"; 64 bytes hold the longest label with room to spare.
            std::snprintf(label, sizeof label, "%.0f dB at %.0f Hz, 20 dB", db, hz);
            print(with_header, {label, i});
        }
}

void clock_section() {
    // The two senders differ only in the fourth timing field, so each card error is seen with and
    // without that change.
    for (const Sender& s : {senders[0], senders[2]})
        for (double error : {-0.03, -0.02, +0.02, +0.03}) {
            Impairments i = noise(30);
            i.clock_error = error;
            char label[64];
            // An error of -0.03 prints as "card -3%".
            std::snprintf(label, sizeof label, "card %+.0f%%, 30 dB", 100 * error);
            print(s, {label, i});
        }
}

void receiver_section() {
    // Three rows at 20 dB: two receive filters, and automatic gain control with 10 clicks per
    // second for it to react to.
    Impairments ssb = noise(20), narrow = noise(20), agc = noise(20);
    ssb.filter = air::Filter::ssb;
    narrow.filter = air::Filter::narrow;
    agc.agc = true;
    agc.clicks_per_second = 10;
    print(with_header, {"SSB 300-2700, 20 dB", ssb});
    print(with_header, {"filter 1000-2500, 20 dB", narrow});
    print(with_header, {"AGC, 10/s clicks, 20 dB", agc});
}

// The white noise over the whole band (0..rate/2, in dB against the signal) that leaves as
// much error in the picture's narrow band as a codec does: the codec's output against its
// input there, at the delay and gain that fit best.
double codec_noise_db(const std::vector<uint8_t>& input, const std::vector<uint8_t>& output) {
    using Complex = std::complex<double>;
    const auto a = demod::baseband(input, rate, demod::sync_cutoff_hz).z;
    const auto b = demod::baseband(output, rate, demod::sync_cutoff_hz).z;
    const size_t n = std::min(a.size(), b.size());
    // Shifts a by delay samples with linear interpolation, fits one complex gain by least squares
    // (cross over power) and returns the fitted signal power over the residual power. At delay
    // 2.25, sample 10 takes 0.25 a[7] + 0.75 a[8].
    const auto snr_at = [&](double delay) {
        Complex cross = 0;
        double power = 0, error = 0;
        std::vector<Complex> x(n);
        for (size_t i = 0; i < n; ++i) {
            const double u = double(i) - delay;
            // The last index is excluded because interpolation reads a[k + 1]; skipped samples
            // keep x[i] at zero but still count in the error.
            if (u < 0 || u >= double(n - 1)) continue;
            const auto k = size_t(u);
            x[i] = (1 - (u - double(k))) * Complex(a[k]) + (u - double(k)) * Complex(a[k + 1]);
            cross += Complex(b[i]) * std::conj(x[i]);
            power += std::norm(x[i]);
        }
        const Complex gain = cross / power;
        for (size_t i = 0; i < n; ++i)
            error += std::norm(Complex(b[i]) - gain * x[i]);
        return std::norm(gain) * power / error;
    };
    double best = 0, delay = 0;
    const auto try_delay = [&](double d) {
        if (const double snr = snr_at(d); snr > best) best = snr, delay = d;
    };
    // A coarse pass over whole-sample delays, then a fine pass of 0.05 samples within one sample
    // of the best; the strict comparison keeps the earliest of equal results.
    for (int d = 0; d <= int(0.04 * rate); ++d) // MP3 adds some 26 ms
        try_delay(d);
    for (double d = delay - 1; d <= delay + 1; d += 0.05)
        try_delay(d);
    // White noise over 0..rate/2 puts a share 2 * cutoff / (rate / 2) of its power in the
    // picture's band; if that share were a tenth, an in-band 30 dB would become 20 dB over the
    // whole band.
    return 10 * std::log10(best * 2 * demod::sync_cutoff_hz / (rate / 2));
}

// A codec's row, then the row of the white noise that leaves as much error in the
// picture's band (robust reads the two alike).
void print_with_its_noise(const Sender& sender, const char* label, Codec codec) {
    print(sender, {label, noise(30), codec});
    Impairments i = noise(30);
    // The seed is left at its default here, unlike the seeds 1..n that measure sets.
    const auto input =
        air::on_air(demod_signals::signal(demod_signals::scene(), sender.timing), rate, i);
    const auto output = through(codec, input);
    if (output.empty()) return print_skipped(sender, "  as white noise");
    const double db = codec_noise_db(input, output);
    char as_noise[64];
    std::snprintf(as_noise, sizeof as_noise, "  as white noise: %.1f dB", db);
    // The matching white-noise row, three seeds at the derived level, e.g. "  as white noise: 17.4
    // dB".
    print(sender, {as_noise, noise(db)}, 3);
}

// MP3 is paired with its noise row only on the header sender; plain Opus is printed without one,
// on both senders.
void codec_section() {
    print_with_its_noise(with_header, "MP3 32 kbps, 30 dB", Codec::mp3_32);
    print(with_header, {"Opus 16 kbps, 30 dB", noise(30), Codec::opus_16});
    print(senders[0], {"Opus 16 kbps, 30 dB", noise(30), Codec::opus_16});
    for (const Sender& s : {with_header, senders[0]}) {
        print_with_its_noise(s, "Opus 16k hybrid, 30 dB", Codec::opus_16_hybrid);
        print_with_its_noise(s, "Opus 16k CELT, 30 dB", Codec::opus_16_celt);
    }
}

// The table's order is the order of printing; command-line names only select entries from it.
const std::pair<const char*, std::function<void()>> sections[] = {
    {"senders", senders_section}, {"mistune", mistune_section},   {"header", header_section},
    {"clicks", clicks_section},   {"fading", fading_section},     {"carrier", carrier_section},
    {"clock", clock_section},     {"receiver", receiver_section}, {"codec", codec_section},
};

} // namespace

int main(int argc, char** argv) {
    std::printf("pixels within two levels of the decoder's own picture of the sender unimpaired,\n"
                "and the move (line positions) that best aligns them; found: the monitor's\n"
                "pictures, the first one's start against the first sync (lines), its lines\n");
    std::printf("%-13s %-26s %7s %4s  %7s %4s   found\n", "sender", "impairment", "classic", "move",
                "robust", "move");
    for (const auto& [name, run] : sections) {
        // Each section runs at most once, in table order, however often or in whatever order it is
        // named; an unknown name matches nothing and adds nothing.
        bool wanted = argc == 1;
        for (int a = 1; a < argc; ++a)
            wanted |= std::strcmp(argv[a], name) == 0;
        if (!wanted) continue;
        // The section name goes above its rows, so a run of several sections can still be read
        // apart.
        std::printf("-- %s\n", name);
        run();
    }
    return 0;
}
