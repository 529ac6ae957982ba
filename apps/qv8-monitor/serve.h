// qv8-monitor --serve: the live web page, served read-only from the page's own files and
// the pictures of the output folder, the monitor's events pushed as Server-Sent Events.
#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/qv8-monitor/hub.h"
#include "apps/qv8-monitor/live_view.h"

namespace web {

constexpr int default_port = 8088;

struct ServeOptions {
    bool serve = false;
    std::string host = "127.0.0.1";
    int port = default_port;
    bool realtime = false; // a file or pipe read at its own pace
};

extern const char* const serve_help;
// Takes --serve [[ADDR:]PORT] or --realtime at argv[i]; false when it is neither.
bool take_serve_option(int argc, char** argv, int& i, ServeOptions& options, std::string& error);

class Server {
  public:
    Server(const std::filesystem::path& pictures, Hub& hub, LiveView& live);
    ~Server(); // stops serving
    // Binds and serves on threads of its own; false with a message when it cannot.
    bool start(const std::string& host, int port, std::string& error);
    std::string url() const;

  private:
    struct Http;
    std::unique_ptr<Http> http_;
};

// The whole page: its events, the monitor's listener that makes them, and the server.
class Page {
  public:
    Page(double rate, const std::filesystem::path& pictures, demod::Settings settings);
    bool start(const ServeOptions& options, std::string& error);
    monitor::Listener& listener() { return live_; }
    std::string url() const { return server_.url(); }

  private:
    Hub hub_;
    LiveView live_;
    Server server_; // last: stops serving first
};

// --realtime: reading held back to the input's own pace, in short reads so that each
// line reaches the monitor as it would from a sound card.
class RealPace {
  public:
    explicit RealPace(double rate);
    size_t chunk() const { return chunk_; }
    void wait(size_t samples_read); // until that many samples' time has passed

  private:
    double rate_;
    size_t chunk_;
    size_t read_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace web
