/*
 * Turns the monitor's calls into server-sent events for the hub. The monitor's threads only copy
 * audio, snapshots and notes into queues guarded by one mutex, and a worker thread started in the
 * constructor drains them. On each pass the worker takes all queued audio for spectrum rows and
 * level readings (analyse, audio_event, Spectrum::levels). It then handles the queued items in
 * order, repainting a snapshot with the robust demodulator and sending only its changed rows, or
 * publishing a note. The destructor stops and joins the worker and drops whatever is still queued.
 */
#include "apps/qv8-monitor/live_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>

#include "apps/qv8-monitor/report.h"
#include "dsp/mode.h"
#include "dsp/oscillator.h"
#include "receiver/receiver.h"

namespace web {

namespace {

constexpr double row_seconds = 0.1;       // spectrum rows and level readings
constexpr double spectrum_seconds = 0.08; // about 12 Hz resolution
constexpr double backlog_seconds = 2;     // unanalysed audio kept when the worker lags
constexpr double floor_db = -72;          // the spectrum's lowest step
constexpr int gray_entries = 64;          // palette entries 16..79
constexpr int first_gray = 16;
constexpr size_t max_saved = 10000; // pictures whose lines the list remembers

// Slot indexes passed to the hub with published or kept events; the hello, state and live events
// each use their own.
enum Slot { hello_slot, state_slot, live_slot };

int64_t unix_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Event event(const std::string& name, const std::string& json) {
    // The text/event-stream framing is an event line, one data line and a blank line ending the
    // event, so the JSON must hold no newline; quoted drops newlines from strings.
    return std::make_shared<const std::string>("event: " + name + "\ndata: " + json + "\n\n");
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    // Quotes and backslashes are escaped for JSON, while every control character below 0x20 is
    // dropped rather than escaped, so a tab in a name disappears; bytes of 0x80 and above pass
    // through unchanged.
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

std::string number_or_null(const std::optional<double>& value) {
    // std::to_string writes six decimals, so 1.5 becomes 1.500000, which is still a valid JSON
    // number.
    return value ? std::to_string(*value) : "null";
}

} // namespace

std::string picture_json(const std::string& name, std::time_t time, std::optional<int> lines,
                         std::optional<double> offset_hz, std::optional<double> snr_db) {
    // The time is formatted in UTC by utc_text; lines becomes JSON null when unknown, like the two
    // measurements.
    return "{\"name\":" + quoted(name) +
           ",\"time\":" + quoted(monitor::utc_text(time, "%Y-%m-%d %H:%M:%SZ")) +
           ",\"lines\":" + (lines ? std::to_string(*lines) : "null") +
           ",\"offset_hz\":" + number_or_null(offset_hz) + ",\"snr_db\":" + number_or_null(snr_db) +
           "}";
}

namespace {

Event state_event(const std::string& state) {
    return event("state", "{\"state\":" + quoted(state) + "}");
}

// Static facts the page draws with: the gray scale as the receiver sets it (entry 16 + k
// is DAC level k of 0..63) and the spectrum's scale.
Event hello_event(double rate) {
    std::string grays;
    const auto palette = receiver::gray_scale_palette();
    // The first component of each of the 64 gray entries goes through level_in_8_bits, giving the
    // page 64 comma-separated values in entry order.
    for (int k = 0; k < gray_entries; ++k)
        grays += (k ? "," : "") +
                 std::to_string(receiver::level_in_8_bits(palette[size_t(first_gray + k)][0]));
    // The marks are the sync, black and white frequencies of dsp::bw8, truncated to whole hertz by
    // int().
    return event("hello", "{\"grays\":[" + grays + "],\"letters\":\"" + level_letters +
                              "\",\"size\":" + std::to_string(demod::window_size) +
                              ",\"bins\":" + std::to_string(Spectrum::bins) +
                              ",\"top_hz\":" + std::to_string(int(Spectrum::top_hz)) +
                              ",\"floor_db\":" + std::to_string(int(floor_db)) + ",\"marks_hz\":[" +
                              std::to_string(int(dsp::bw8.sync_hz)) + "," +
                              std::to_string(int(dsp::bw8.black_hz)) + "," +
                              std::to_string(int(dsp::bw8.white_hz)) + "]" +
                              ",\"rate\":" + std::to_string(rate) + "}");
}

// The window with the picture's first line on top, as the monitor saves it: the robust
// demodulator paints the first line one line position down.
std::string letters_of(const uint8_t* entries, size_t count) {
    // Entries outside 16..79 keep the '.' placeholder; entry 16 + k becomes the k-th letter, so
    // entry 16 maps to the first letter and 79 to the last.
    std::string text(count, '.');
    for (size_t i = 0; i < count; ++i)
        if (entries[i] >= first_gray && entries[i] < first_gray + gray_entries)
            text[i] = level_letters[entries[i] - first_gray];
    return text;
}

} // namespace

Spectrum::Spectrum(double rate) : rate_(rate) {
    // At 12048 Hz this is lround(963.84) = 964 samples.
    const auto n = size_t(std::lround(rate * spectrum_seconds));
    window_.resize(n);
    for (size_t i = 0; i < n; ++i) // Hann
        window_[i] = 0.5 - 0.5 * std::cos(dsp::two_pi * double(i) / double(n - 1));
}

std::string Spectrum::levels(const uint8_t* samples) const {
    // The window's sum normalises the transform: for a Hann window it is about n/2, and a
    // full-scale tone correlates to half of that, hence the factor 2 below.
    double gain = 0;
    for (const double w : window_)
        gain += w;
    std::string out(bins, level_letters[0]);
    for (int b = 0; b < bins; ++b) {
        // Bins are evenly spaced from 0 Hz to top_hz inclusive: bin 1 is about 11.8 Hz and bin 255
        // is exactly 3000 Hz.
        const double hz = top_hz * b / (bins - 1);
        // Mixing down by -hz and summing correlates the window with that single frequency, one DFT
        // term; samples are centred on 128 and scaled to about -1..1.
        dsp::Phasor<double> down(-hz, rate_);
        std::complex<double> sum = 0;
        for (size_t i = 0; i < window_.size(); ++i)
            sum += down.mix(window_[i] * (double(samples[i]) - 128) / 128);
        // A full-scale tone reads 0 dB.
        const double db = 20 * std::log10(std::max(2 * std::abs(sum) / gain, 1e-9));
        // The 72 dB range maps linearly onto 64 steps: 0 dB gives 64, which is clamped to 63, and
        // -36 dB gives 32. Anything at or below -72 dB, including the 1e-9 floor for silence,
        // gives step 0.
        const int step_index = int((db - floor_db) / -floor_db * gray_entries);
        out[size_t(b)] = level_letters[std::clamp(step_index, 0, gray_entries - 1)];
    }
    return out;
}

LiveView::LiveView(double rate, demod::Settings settings, Hub& hub)
    : rate_(rate), settings_(settings), hub_(hub), spectrum_(rate) {
    // Both events are published before the worker exists, so they come before anything the worker
    // publishes.
    hub_.publish(hello_event(rate), hello_slot);
    hub_.publish(state_event("listening"), state_slot);
    worker_ = std::thread([this] { run(); });
}

LiveView::~LiveView() {
    {
        // stop_ is set under the mutex so the worker's wait predicate cannot miss it; the worker
        // then returns without handling queued audio or work, and join waits for its current pass
        // to end.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void LiveView::samples(std::span<const uint8_t> samples) {
    {
        std::lock_guard lock(mutex_);
        audio_.insert(audio_.end(), samples.begin(), samples.end());
        // With 2 s of backlog at 12048 Hz (24096 samples), the buffer is cut back to its newest
        // 24096 samples only once it passes 48192, so trimming happens rarely rather than on every
        // call.
        const auto backlog = size_t(backlog_seconds * rate_);
        if (audio_.size() > 2 * backlog)
            audio_.erase(audio_.begin(), audio_.end() - std::ptrdiff_t(backlog));
    }
    wake_.notify_one();
}

// Copies the picture's audio once a line, and only when the worker has taken the last copy.
void LiveView::receiving(std::span<const uint8_t> picture, int lines) {
    {
        std::lock_guard lock(mutex_);
        // A repeated line count means there is nothing new to paint. A snapshot still queued or
        // being painted means the worker is behind. Either way the call returns before copying,
        // which keeps at most one snapshot in flight.
        if (lines == copied_lines_ || snapshot_waiting_) return;
        copied_lines_ = lines;
        snapshot_waiting_ = true;
        work_.emplace_back(Snapshot{{picture.begin(), picture.end()}, lines, unix_ms()});
    }
    wake_.notify_one();
}

void LiveView::saved(const monitor::SavedPicture& p) {
    const std::string name = p.path.filename().string();
    const std::string json = picture_json(name, p.time, p.lines, p.offset_hz, p.snr_db);
    {
        std::lock_guard lock(mutex_);
        last_saved_ = name;
        if (saved_.size() >= max_saved) saved_.clear(); // older ones list without lines
        saved_[name] = json;
    }
    // The picture event goes through the work queue rather than straight to the hub, so it follows
    // any snapshot queued before it.
    post({event("picture", json), live_slot});
}

std::string LiveView::saved_picture(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto found = saved_.find(name);
    return found == saved_.end() ? "" : found->second;
}

void LiveView::listening() {
    std::string saved;
    {
        std::lock_guard lock(mutex_);
        // Resetting to -1 makes the next picture's first receiving call copy, whatever its line
        // count.
        copied_lines_ = -1;
        saved = last_saved_;
    }
    post(
        {state_event(saved.empty() ? "listening" : "listening (saved " + saved + ")"), state_slot});
}

void LiveView::post(Note note) {
    {
        std::lock_guard lock(mutex_);
        work_.emplace_back(std::move(note));
    }
    wake_.notify_one();
}

void LiveView::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The predicate covers spurious wakeups and notifications that arrived while the worker
        // was busy.
        wake_.wait(lock, [this] { return stop_ || !audio_.empty() || !work_.empty(); });
        if (stop_) return;
        std::vector<uint8_t> audio;
        // Taking everything and unlocking before the slow analysis and painting lets the monitor's
        // calls proceed meanwhile; work_.clear() leaves the moved-from deque empty, as the next
        // pass expects.
        audio.swap(audio_);
        auto work = std::move(work_);
        work_.clear();
        lock.unlock();
        analyse(audio);
        for (auto& item : work) {
            if (auto* snapshot = std::get_if<Snapshot>(&item)) {
                paint(*snapshot);
                // This is cleared only after painting, so receiving queues no new snapshot while
                // this one is still being worked on.
                std::lock_guard taken(mutex_);
                snapshot_waiting_ = false;
            } else {
                const Note& note = std::get<Note>(item);
                // Forgetting the last published picture makes the next paint differ in every row,
                // so after a saved picture the whole window is sent afresh.
                if (note.slot == live_slot) window_.clear();
                hub_.publish(note.event, note.slot);
            }
        }
        lock.lock();
    }
}

// One spectrum row and level reading per row_seconds of input.
void LiveView::analyse(std::vector<uint8_t>& audio) {
    // At 12048 Hz a row is lround(1204.8) = 1205 samples.
    const auto row = size_t(std::lround(rate_ * row_seconds));
    for (size_t used = 0; used < audio.size();) {
        // since_row_ carries a partial row between calls: with 500 samples pending and 1205
        // arriving, 705 complete the row and the remaining 500 start the next one.
        const size_t take = std::min(row - since_row_, audio.size() - used);
        analysed_.insert(analysed_.end(), audio.begin() + std::ptrdiff_t(used),
                         audio.begin() + std::ptrdiff_t(used + take));
        used += take;
        since_row_ += take;
        if (since_row_ < row) continue;
        since_row_ = 0;
        // Nothing is published until the tail holds a full spectrum window.
        if (analysed_.size() >= spectrum_.length())
            hub_.publish(
                event("audio", audio_event(analysed_.data() + analysed_.size() - row, row)));
        // Only the newest spectrum_.length() samples stay, for the next row's spectrum to read
        // back into.
        analysed_.erase(analysed_.begin(),
                        analysed_.end() -
                            std::ptrdiff_t(std::min(analysed_.size(), spectrum_.length())));
    }
}

std::string LiveView::audio_event(const uint8_t* row, size_t count) const {
    monitor::Level level;
    level.add(row, count);
    // The spectrum reads the row's last length() samples: with 1205-sample rows and a 964-sample
    // window, it skips the first 241.
    const uint8_t* last = row + count - spectrum_.length();
    char text[96];
    std::snprintf(text, sizeof text, "{\"dbfs\":%.1f,\"clipping\":%s,\"quiet\":%s,", level.dbfs(),
                  level.clipped ? "true" : "false",
                  level.dbfs() < monitor::quiet_dbfs ? "true" : "false");
    return text + std::string("\"spectrum\":\"") + spectrum_.levels(last) + "\"}";
}

// The robust demodulator again over the picture so far. Runs are spaced by twice the time
// the last took, so the live picture costs at most a third of a core.
void LiveView::paint(const Snapshot& snapshot) {
    const auto now = std::chrono::steady_clock::now();
    // A snapshot arriving before next_paint_ is skipped, not deferred; a later line's snapshot
    // paints instead.
    if (now < next_paint_) return;
    receiver::Window painted{demod::robust_window(snapshot.audio, rate_, settings_), {}};
    // now is taken before the demodulator runs, so the difference is its run time: a 150 ms run
    // holds off painting for 300 ms.
    next_paint_ = now + 2 * (std::chrono::steady_clock::now() - now);
    if (painted.entries.empty()) return;
    const std::vector<uint8_t> window =
        receiver::first_line_on_top(painted, snapshot.lines >= demod::line_positions).entries;
    const size_t row = demod::window_size;
    // A size change, or a window cleared after a saved picture, fills the comparison copy with
    // 0xff so that rows count as changed.
    if (window_.size() != window.size()) window_.assign(window.size(), 0xff);
    size_t first = 0, last = window.size() / row;
    // first skips unchanged rows from the top and last skips unchanged rows from the bottom. If
    // only rows 10 to 12 differ, first is 10 and last is 13; an unchanged window gives first equal
    // to last and a frame of zero rows.
    while (first < last && std::equal(window.begin() + std::ptrdiff_t(first * row),
                                      window.begin() + std::ptrdiff_t((first + 1) * row),
                                      window_.begin() + std::ptrdiff_t(first * row)))
        ++first;
    while (last > first && std::equal(window.begin() + std::ptrdiff_t((last - 1) * row),
                                      window.begin() + std::ptrdiff_t(last * row),
                                      window_.begin() + std::ptrdiff_t((last - 1) * row)))
        --last;
    const auto frame = [&](size_t from, size_t to) {
        return event("live", "{\"lines\":" + std::to_string(snapshot.lines) +
                                 ",\"fed_ms\":" + std::to_string(snapshot.fed_ms) +
                                 ",\"from\":" + std::to_string(from) +
                                 ",\"rows\":" + std::to_string(to - from) + ",\"pixels\":\"" +
                                 letters_of(window.data() + from * row, (to - from) * row) + "\"}");
    };
    window_ = window;
    hub_.publish(state_event("receiving line " + std::to_string(snapshot.lines)), state_slot);
    hub_.publish(frame(first, last));
    hub_.keep(frame(0, window.size() / row), live_slot); // what a newcomer starts from
}

} // namespace web
