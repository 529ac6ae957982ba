/*
 * Implements the per-client event queues and the hub that broadcasts to them. Hub::publish pushes
 * an event into every client's queue while holding the hub's lock, and each push takes that
 * client's own lock, so the hub lock is taken before a client lock. A reader thread calls take on
 * its client to collect everything queued and learn whether the queue was dropped.
 */
#include "apps/qv8-monitor/hub.h"

#include <algorithm>

namespace web {

void Client::push(const Event& event) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        // An event that would exceed max_bytes_ drops the whole queue, along with this event, and
        // marks the client behind so that take tells the caller to resend the state.
        if (bytes_ + event->size() > max_bytes_) {
            queue_.clear();
            bytes_ = 0;
            behind_ = true;
        } else {
            queue_.push_back(event);
            bytes_ += event->size();
        }
    }
    ready_.notify_one();
}

std::vector<Event> Client::take(std::chrono::milliseconds wait, bool& behind) {
    std::unique_lock lock(mutex_);
    // Returns when the wait ends even if nothing is queued; a closed client wakes at once and
    // hands back whatever was left.
    ready_.wait_for(lock, wait, [this] { return closed_ || behind_ || !queue_.empty(); });
    behind = behind_;
    behind_ = false;
    std::vector<Event> events(queue_.begin(), queue_.end());
    queue_.clear();
    bytes_ = 0;
    return events;
}

void Client::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
}

bool Client::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::shared_ptr<Client> Hub::join() {
    std::lock_guard lock(mutex_);
    if (clients_.size() >= max_clients) return nullptr;
    clients_.push_back(std::make_shared<Client>(max_queued_bytes));
    return clients_.back();
}

void Hub::leave(const std::shared_ptr<Client>& client) {
    // Closed before removal, so a thread blocked in take wakes even while other holders keep the
    // Client alive.
    client->close();
    std::lock_guard lock(mutex_);
    std::erase(clients_, client);
}

void Hub::close_all() {
    std::lock_guard lock(mutex_);
    for (const auto& client : clients_)
        client->close();
}

size_t Hub::clients() const {
    std::lock_guard lock(mutex_);
    return clients_.size();
}

void Hub::publish(const Event& event, int slot) {
    std::lock_guard lock(mutex_);
    // Slots outside 0 to slots-1, like the default -1, are only broadcast and not kept.
    if (slot >= 0 && slot < slots) state_[slot] = event;
    for (const auto& client : clients_)
        client->push(event);
}

void Hub::keep(const Event& event, int slot) {
    std::lock_guard lock(mutex_);
    if (slot >= 0 && slot < slots) state_[slot] = event;
}

std::vector<Event> Hub::state() const {
    std::lock_guard lock(mutex_);
    std::vector<Event> events;
    for (const auto& event : state_)
        if (event) events.push_back(event);
    return events;
}

} // namespace web
