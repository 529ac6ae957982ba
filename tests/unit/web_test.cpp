// The live web page's parts without a network: what a request path may reach, the --serve
// address, the hub's bounded queues, the spectrum and the events the monitor's calls make.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "apps/qv8-monitor/hub.h"
#include "apps/qv8-monitor/live_view.h"
#include "apps/qv8-monitor/web_request.h"

namespace {

using Kind = web::Route::Kind;

struct RouteCase {
    const char* path;
    Kind kind;
    const char* name;
};

class WebRoute : public testing::TestWithParam<RouteCase> {};

TEST_P(WebRoute, ReachesOnlyBareNames) {
    const auto& c = GetParam();
    const web::Route r = web::route(c.path);
    EXPECT_EQ(r.kind, c.kind) << c.path;
    EXPECT_EQ(r.name, c.name) << c.path;
}

// Only "/" (which maps to index.html), bare names under /web/, the events and picture-list paths,
// and bare .png names under /pictures/ resolve. Anything with a dot prefix, slash, backslash,
// percent escape or other extension gets Kind::none, and so does /index.html asked for directly.
INSTANTIATE_TEST_SUITE_P(
    Paths, WebRoute,
    testing::Values(
        RouteCase{"/", Kind::page_file, "index.html"},
        RouteCase{"/web/app.js", Kind::page_file, "app.js"}, RouteCase{"/events", Kind::events, ""},
        RouteCase{"/pictures", Kind::picture_list, ""},
        RouteCase{"/pictures/qv8-20261214-003000Z.png", Kind::picture, "qv8-20261214-003000Z.png"},
        RouteCase{"/pictures/band-000001.301-2.png", Kind::picture, "band-000001.301-2.png"},
        RouteCase{"/pictures/../secret.png", Kind::none, ""},
        RouteCase{"/pictures/..", Kind::none, ""},
        RouteCase{"/pictures/.hidden.png", Kind::none, ""},
        RouteCase{"/pictures/sub/a.png", Kind::none, ""},
        RouteCase{"/pictures/a.pcx", Kind::none, ""},
        RouteCase{"/pictures/a.png\\x", Kind::none, ""},
        RouteCase{"/pictures/%2e%2e.png", Kind::none, ""}, RouteCase{"/pictures/", Kind::none, ""},
        RouteCase{"/web/", Kind::none, ""}, RouteCase{"/web/../../etc/passwd", Kind::none, ""},
        RouteCase{"//etc/passwd", Kind::none, ""}, RouteCase{"/index.html", Kind::none, ""},
        RouteCase{"", Kind::none, ""}));

// 128 characters is accepted and 129 is not. An embedded NUL, a space or an empty name are all
// refused.
TEST(WebRoute, NamesAreBoundedAndPlain) {
    EXPECT_TRUE(web::bare_name(std::string(128, 'a')));
    EXPECT_FALSE(web::bare_name(std::string(129, 'a')));
    EXPECT_FALSE(web::bare_name(std::string("a\0b", 3)));
    EXPECT_FALSE(web::bare_name("a b"));
    EXPECT_FALSE(web::bare_name(""));
}

struct AddressCase {
    const char* text;
    bool ok;
    const char* host;
    int port;
};

class WebAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(WebAddress, Reads) {
    const auto& c = GetParam();
    std::string host;
    // The port starts at -1, so an accepted parse that never set it would fail. Host and port are
    // checked only when the text is accepted.
    int port = -1;
    ASSERT_EQ(web::parse_address(c.text, host, port), c.ok) << c.text;
    if (!c.ok) return;
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, WebAddress,
    testing::Values(AddressCase{"8088", true, "127.0.0.1", 8088},
                    AddressCase{"0", true, "127.0.0.1", 0},
                    AddressCase{"0.0.0.0:80", true, "0.0.0.0", 80},
                    AddressCase{"[::1]:9000", true, "::1", 9000},
                    AddressCase{"localhost:65535", true, "localhost", 65535},
                    AddressCase{"65536", false, "", 0}, AddressCase{"-1", false, "", 0},
                    AddressCase{"80x", false, "", 0}, AddressCase{":80", false, "", 0},
                    AddressCase{"host:", false, "", 0}, AddressCase{"a/b:80", false, "", 0},
                    AddressCase{"", false, "", 0}));

// The string's length is what the hub counts against max_queued_bytes.
web::Event text_event(size_t bytes) {
    return std::make_shared<const std::string>(bytes, 'x');
}

TEST(WebHub, AClientThatDoesNotReadLosesItsQueueNotTheOthers) {
    web::Hub hub;
    auto reader = hub.join(), stalled = hub.join();
    // The second argument puts this 10-byte event into the state that new clients and overflowed
    // clients receive. The 100000-byte events published later leave the state alone, as the final
    // check shows.
    hub.publish(text_event(10), 1);
    bool behind = false;
    reader->take(std::chrono::milliseconds(0), behind);
    EXPECT_TRUE(behind) << "a new client starts from the state";
    stalled->take(std::chrono::milliseconds(0), behind);
    // Three times as many bytes as one queue may hold. The reader drains after every publish and
    // stays current, while the stalled client overflows.
    const size_t events = 3 * web::Hub::max_queued_bytes / 100000;
    size_t read = 0;
    for (size_t i = 0; i < events; ++i) {
        hub.publish(text_event(100000));
        read += reader->take(std::chrono::milliseconds(0), behind).size();
        EXPECT_FALSE(behind);
    }
    EXPECT_EQ(read, events);
    const auto left = stalled->take(std::chrono::milliseconds(0), behind);
    EXPECT_TRUE(behind) << "overflowed: sent the state again";
    // After the overflow, the stalled client holds fewer events than a full queue, which shows its
    // old backlog was dropped.
    EXPECT_LT(left.size(), web::Hub::max_queued_bytes / 100000);
    ASSERT_EQ(hub.state().size(), 1u);
    EXPECT_EQ(hub.state()[0]->size(), 10u);
}

TEST(WebHub, BoundsItsClients) {
    web::Hub hub;
    std::vector<std::shared_ptr<web::Client>> clients;
    for (size_t i = 0; i < web::Hub::max_clients; ++i)
        clients.push_back(hub.join());
    // With max_clients joined, one more join returns nullptr. Leaving closes that client and frees
    // a slot for the next join.
    EXPECT_EQ(hub.join(), nullptr);
    hub.leave(clients.back());
    EXPECT_TRUE(clients.back()->closed());
    EXPECT_NE(hub.join(), nullptr);
}

std::vector<uint8_t> tone(double hz, double seconds, double amplitude, double rate) {
    // 0.2 s at 12048 Hz truncates to 2409 samples. Values centre on 128, so amplitude 1 swings
    // from 1 to 255.
    std::vector<uint8_t> samples(size_t(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(std::lround(
            128 + 127 * amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
    return samples;
}

int level_of(char letter) {
    // A letter's position in level_letters is its level, so letters later in the list are louder.
    return int(std::string_view(web::level_letters).find(letter));
}

TEST(WebSpectrum, ATonePeaksInItsBin) {
    constexpr double rate = 12048;
    const web::Spectrum spectrum(rate);
    for (const double hz : {1200.0, 1500.0, 2300.0}) {
        const auto samples = tone(hz, 0.2, 1, rate);
        const std::string levels = spectrum.levels(samples.data());
        ASSERT_EQ(levels.size(), size_t(web::Spectrum::bins));
        const auto peak = std::max_element(
            levels.begin(), levels.end(), [](char a, char b) { return level_of(a) < level_of(b); });
        // Bin k sits at k * top_hz / (bins - 1) Hz, so the peak must land within one bin of the
        // tone.
        const double bin_hz = web::Spectrum::top_hz / (web::Spectrum::bins - 1);
        EXPECT_NEAR(double(peak - levels.begin()) * bin_hz, hz, bin_hz) << hz;
        EXPECT_GE(level_of(*peak), 60) << "a full-scale tone reads near 0 dB";
        EXPECT_LE(level_of(levels[size_t(500 / bin_hz)]), 8) << "far from the tone: low";
    }
}

// Gathers a client's events into `seen` until it holds `text` (or 20 s have passed).
bool wait_until_seen(web::Client& client, const std::string& text, std::string& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // `seen` accumulates across calls, so a later wait also matches text that arrived while an
    // earlier wait was running.
    while (seen.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        bool behind = false;
        for (const auto& e : client.take(std::chrono::milliseconds(50), behind))
            seen += *e;
    }
    return true;
}

TEST(WebLiveView, TheMonitorsCallsBecomeEvents) {
    constexpr double rate = 12048;
    web::Hub hub;
    auto client = hub.join();
    // The view publishes asynchronously, so each check waits for the text to arrive rather than
    // reading the client once.
    web::LiveView view(rate, {}, hub);
    std::string seen;
    ASSERT_TRUE(wait_until_seen(*client, "event: state\n", seen));
    EXPECT_NE(seen.find("event: hello\n"), std::string::npos);
    EXPECT_NE(seen.find("\"marks_hz\":[1200,1500,2300]"), std::string::npos);

    // A full-scale 1500 Hz tone reaches the sample limits and is reported as clipping.
    view.samples(tone(1500, 0.5, 1, rate));
    EXPECT_TRUE(wait_until_seen(*client, "\"clipping\":true", seen)) << seen.substr(0, 300);

    // The event carries only the file's base name, a UTC time, the line count and a six-decimal
    // offset. An empty SNR appears as null.
    view.saved({"/pictures/band-000001.301.png", 120, 1797206400, 12.5, {}});
    view.listening();
    EXPECT_TRUE(wait_until_seen(*client,
                                "event: picture\ndata: {\"name\":\"band-000001.301.png\",\"time\":"
                                "\"2026-12-14 00:00:00Z\",\"lines\":120,\"offset_hz\":12.500000,"
                                "\"snr_db\":null}",
                                seen))
        << seen;
    EXPECT_TRUE(wait_until_seen(*client, "listening (saved band-000001.301.png)", seen));
    // A saved picture can be looked up by its base name, and an unknown name gives an empty
    // string.
    EXPECT_NE(view.saved_picture("band-000001.301.png").find("\"lines\":120"), std::string::npos);
    EXPECT_EQ(view.saved_picture("other.png"), "");
}

} // namespace
