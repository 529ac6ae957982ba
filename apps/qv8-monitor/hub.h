// Fans the page's events out to its clients. Each client has a queue of its own, bounded in
// bytes: one that does not keep up loses what is queued and is sent the current state
// again when it reads once more, so a slow or stalled client costs the others nothing and
// reception never waits for it. Publishing only takes short locks; no network here.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace web {

using Event = std::shared_ptr<const std::string>; // one Server-Sent Event, ready to write

class Client {
  public:
    explicit Client(size_t max_bytes) : max_bytes_(max_bytes) {}
    void push(const Event& event);
    // Waits up to `wait` for events. `behind` says the queue overflowed (it was dropped):
    // the caller sends the current state first.
    std::vector<Event> take(std::chrono::milliseconds wait, bool& behind);
    void close(); // wakes take() for good
    bool closed() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Event> queue_;
    size_t bytes_ = 0;
    size_t max_bytes_;
    bool behind_ = true; // a new client starts from the current state
    bool closed_ = false;
};

class Hub {
  public:
    static constexpr size_t max_clients = 32;
    static constexpr size_t max_queued_bytes = 1 << 20; // per client

    std::shared_ptr<Client> join(); // null when max_clients are connected
    void leave(const std::shared_ptr<Client>& client);
    void close_all();
    size_t clients() const;

    // To every client. A `slot` event (0 .. slots-1) is also kept as the current state a
    // new or lagging client starts from, replacing the slot's former event.
    static constexpr int slots = 3;
    void publish(const Event& event, int slot = -1);
    void keep(const Event& event, int slot); // the slot's event, sent to no one now
    std::vector<Event> state() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Client>> clients_;
    Event state_[slots];
};

} // namespace web
