// The HTTP side of --serve, through cpp-httplib (Debian's libcpp-httplib-dev): the page
// only needs the server to push, and Server-Sent Events do that over plain HTTP with a
// chunked response (the browser's EventSource reconnects by itself), so a small blocking
// server with a thread per connection serves it without a WebSocket layer (civetweb) or
// the asynchronous machinery of Boost.Beast. The library parses requests and bounds their
// size; what a path may reach is decided by web::route alone, and files are opened by bare
// name in their folder without following links.
#include "apps/qv8-monitor/serve.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "apps/qv8-monitor/web_request.h"

namespace fs = std::filesystem;

namespace web {

namespace {

// Event streams held open at once are bounded by the hub (Hub::max_clients); the pool
// has threads for them all and a few more for the page's files.
constexpr size_t spare_threads = 8;
constexpr size_t pool_threads = Hub::max_clients + spare_threads;
// Connections accepted beyond those the threads serve, waiting for a thread.
constexpr size_t waiting_connections = 64;
constexpr size_t largest_file = 4 << 20;
constexpr size_t listed_pictures = 500; // the newest
constexpr auto idle_wait = std::chrono::seconds(1);
// An idle stream says something every 5 s: a client gone is noticed at the next write.
constexpr int keep_alive_comments = 5;

// The installed page (share/qv8-monitor/web beside bin/), else the source tree's.
fs::path page_folder() {
    std::error_code ec;
    const fs::path installed = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() /
                               "share/qv8-monitor/web";
    if (!ec && fs::is_regular_file(installed / "index.html", ec)) return installed;
    return QV8_WEB_SOURCE_DIR;
}

// A regular file, by bare name in an open folder, never through a link; empty when not.
bool read_file(int folder, const std::string& name, std::string& content) {
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= largest_file;
    if (ok) {
        content.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < content.size()) {
            const ssize_t n = read(fd, content.data() + got, content.size() - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        content.resize(got);
    }
    close(fd);
    return ok;
}

const char* content_type(const std::string& name) {
    const std::string extension = fs::path(name).extension().string();
    if (extension == ".html") return "text/html; charset=utf-8";
    if (extension == ".css") return "text/css";
    if (extension == ".js") return "text/javascript";
    if (extension == ".png") return "image/png";
    if (extension == ".svg") return "image/svg+xml";
    return nullptr;
}

void refuse(httplib::Response& res, int status, const char* text) {
    res.status = status;
    res.set_content(text, "text/plain");
}

// How many connections the server holds at once. The library's own pool queues every
// connection it accepts, each an open descriptor, without a bound: a flood of connections
// would use up the process's descriptors, and the monitor could then no longer save a
// picture. Past the bound the listening thread waits for a place, and new connections
// wait in the kernel's backlog, which drops what overflows it.
class Admission {
  public:
    explicit Admission(size_t places) : places_(places) {}
    // Waits for a place, unless the server is stopping.
    void enter() {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [this] { return held_ < places_ || stopping_; });
        ++held_;
    }
    void leave() {
        {
            std::lock_guard lock(mutex_);
            --held_;
        }
        freed_.notify_one();
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        freed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable freed_;
    const size_t places_;
    size_t held_ = 0;
    bool stopping_ = false;
};

// The library's pool, each connection in it holding a place until it is closed.
class AdmittingPool final : public httplib::TaskQueue {
  public:
    explicit AdmittingPool(Admission& admission) : pool_(pool_threads), admission_(admission) {}
    void enqueue(std::function<void()> serve) override {
        admission_.enter();
        pool_.enqueue([this, serve = std::move(serve)] {
            serve();
            admission_.leave();
        });
    }
    void shutdown() override { pool_.shutdown(); }

  private:
    httplib::ThreadPool pool_;
    Admission& admission_;
};

} // namespace

struct Server::Http {
    Http(const fs::path& pictures, Hub& hub, LiveView& live)
        : pictures(pictures), hub(hub), live(live) {}
    ~Http() {
        if (page >= 0) close(page);
        if (picture_folder >= 0) close(picture_folder);
    }
    void handle(const httplib::Request& req, httplib::Response& res);
    void send_file(int folder, const std::string& name, httplib::Response& res);
    void send_list(httplib::Response& res);
    void send_events(httplib::Response& res);

    fs::path pictures;
    Hub& hub;
    LiveView& live;
    int page = -1, picture_folder = -1;
    Admission admission{pool_threads + waiting_connections};
    httplib::Server server;
    std::thread thread;
    std::string url;
};

void Server::Http::handle(const httplib::Request& req, httplib::Response& res) {
    const Route r = route(req.path);
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Content-Security-Policy", "default-src 'self'; img-src 'self' data:");
    switch (r.kind) {
    case Route::Kind::page_file:
        return send_file(page, r.name, res);
    case Route::Kind::picture:
        return send_file(picture_folder, r.name, res);
    case Route::Kind::picture_list:
        return send_list(res);
    case Route::Kind::events:
        return send_events(res);
    case Route::Kind::none:
        return refuse(res, 404, "not found\n");
    }
}

void Server::Http::send_file(int folder, const std::string& name, httplib::Response& res) {
    std::string content;
    const char* type = content_type(name);
    if (!type || !read_file(folder, name, content)) return refuse(res, 404, "not found\n");
    res.set_content(std::move(content), type);
}

// The output folder's pictures, newest first; lines and measurements where known.
void Server::Http::send_list(httplib::Response& res) {
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code ec;
    for (fs::directory_iterator it(pictures, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (route("/pictures/" + name).kind != Route::Kind::picture || !it->is_regular_file(kind) ||
            it->is_symlink(kind))
            continue;
        found.emplace_back(it->last_write_time(kind), name);
    }
    const size_t shown = std::min(found.size(), listed_pictures);
    std::partial_sort(found.begin(), found.begin() + std::ptrdiff_t(shown), found.end(),
                      std::greater{});
    std::string json = "[";
    for (size_t i = 0; i < shown; ++i) {
        const auto& [time, name] = found[i];
        std::string known = live.saved_picture(name);
        if (known.empty()) {
            const auto system = std::chrono::file_clock::to_sys(time);
            known = picture_json(name,
                                 std::chrono::system_clock::to_time_t(
                                     std::chrono::time_point_cast<std::chrono::seconds>(system)),
                                 {}, {}, {});
        }
        json += (i ? "," : "") + known;
    }
    res.set_content(json + "]", "application/json");
}

// The event stream: the current state first (also after the client fell behind), then
// each event as published. A stalled client blocks only its own thread, up to the write
// timeout, then the connection ends.
void Server::Http::send_events(httplib::Response& res) {
    auto client = hub.join();
    if (!client) return refuse(res, 503, "too many clients\n");
    auto idle = std::make_shared<int>(0);
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, client, idle](size_t, httplib::DataSink& sink) {
            bool behind = false;
            std::vector<Event> events = client->take(idle_wait, behind);
            if (client->closed()) return false;
            if (behind) {
                std::vector<Event> state = hub.state();
                events.insert(events.begin(), state.begin(), state.end());
            }
            static const auto comment = std::make_shared<const std::string>(":\n\n");
            if (events.empty() && ++*idle >= keep_alive_comments) events.push_back(comment);
            if (!events.empty()) *idle = 0;
            for (const auto& e : events)
                if (!sink.write(e->data(), e->size())) return false;
            return true;
        },
        [this, client](bool) { hub.leave(client); });
}

Server::Server(const fs::path& pictures, Hub& hub, LiveView& live)
    : http_(std::make_unique<Http>(pictures, hub, live)) {}

Server::~Server() {
    http_->hub.close_all();
    http_->admission.stop();
    http_->server.stop();
    if (http_->thread.joinable()) http_->thread.join();
}

bool Server::start(const std::string& host, int port, std::string& error) {
    Http& h = *http_;
    const fs::path page = page_folder();
    h.page = open(page.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    h.picture_folder = open(h.pictures.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (h.page < 0 || h.picture_folder < 0) {
        error = "cannot open " + (h.page < 0 ? page : h.pictures).string();
        return false;
    }
    h.server.new_task_queue = [&h] { return new AdmittingPool(h.admission); };
    // Address reuse, not port sharing (the library's default): a second monitor on the
    // same port is refused instead of taking half the connections.
    h.server.set_socket_options([](int sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    h.server.set_read_timeout(5);
    h.server.set_write_timeout(5);
    h.server.set_keep_alive_timeout(2);
    h.server.set_keep_alive_max_count(20);
    h.server.set_payload_max_length(0); // no request has a body
    h.server.Get(".*",
                 [&h](const httplib::Request& req, httplib::Response& res) { h.handle(req, res); });
    h.server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content("refused\n", "text/plain");
    });
    const int bound = port == 0 ? h.server.bind_to_any_port(host)
                                : (h.server.bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
        error = "cannot serve on " + host + ":" + std::to_string(port);
        return false;
    }
    const bool v6 = host.find(':') != std::string::npos;
    h.url = "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(bound) + "/";
    h.thread = std::thread([&h] { h.server.listen_after_bind(); });
    return true;
}

std::string Server::url() const {
    return http_->url;
}

const char* const serve_help =
    "  --serve [[ADDR:]PORT]  a live web page at http://ADDR:PORT/ (127.0.0.1:8088): the\n"
    "                   picture as it arrives, spectrum, level, the saved pictures;\n"
    "                   read-only. ADDR 0.0.0.0 opens it to the network, without a password\n"
    "  --realtime       read a file or pipe at its own pace (the page stays up after it\n"
    "                   ends, until SIGINT or SIGTERM)\n";

bool take_serve_option(int argc, char** argv, int& i, ServeOptions& options, std::string& error) {
    const std::string arg = argv[i];
    if (arg == "--realtime") {
        options.realtime = true;
        return true;
    }
    if (arg != "--serve") return false;
    options.serve = true;
    // The next word is the address when it reads as one (a number, or has a colon), else
    // --serve stands alone.
    if (i + 1 < argc && argv[i + 1][0] != '-') {
        const std::string_view next = argv[i + 1];
        const bool address_like = next.find(':') != std::string_view::npos ||
                                  next.find_first_not_of("0123456789") == std::string_view::npos;
        if (!address_like) return true;
        if (!parse_address(next, options.host, options.port))
            error = "--serve: not an [ADDR:]PORT: " + std::string(next);
        ++i;
    }
    return true;
}

Page::Page(double rate, const fs::path& pictures, demod::Settings settings)
    : live_(rate, settings, hub_), server_(pictures, hub_, live_) {}

bool Page::start(const ServeOptions& options, std::string& error) {
    return server_.start(options.host, options.port, error);
}

RealPace::RealPace(double rate) : rate_(rate), chunk_(size_t(std::max(1.0, rate / 100))) {}

void RealPace::wait(size_t samples_read) {
    read_ += samples_read;
    const std::chrono::duration<double> due(double(read_) / rate_);
    std::this_thread::sleep_until(
        start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(due));
}

} // namespace web
