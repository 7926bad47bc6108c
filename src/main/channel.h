#pragma once
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// Unbounded multi-producer, single-consumer channel. Senders are copyable handles; when every
// sender is gone and the queue is empty, the receiver sees Disconnected. Sending to a dropped
// receiver is silently discarded.
namespace channel_detail {
template <class T>
struct Shared {
    std::mutex mutex;
    std::deque<T> queue;
    std::size_t senders = 0;
    bool receiver_alive = true;
};
}  // namespace channel_detail

enum class RecvStatus { Value, Empty, Disconnected };

template <class T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<channel_detail::Shared<T>> s) : shared_(std::move(s)) { attach(); }
    Sender(const Sender& o) : shared_(o.shared_) { attach(); }
    Sender(Sender&& o) noexcept : shared_(std::move(o.shared_)) {}
    Sender& operator=(Sender o) noexcept {
        std::swap(shared_, o.shared_);
        return *this;
    }
    ~Sender() { reset(); }

    // False when the receiver is gone (the value is dropped).
    bool send(T value) const {
        if (!shared_) return false;
        std::lock_guard lock(shared_->mutex);
        if (!shared_->receiver_alive) return false;
        shared_->queue.push_back(std::move(value));
        return true;
    }
    void reset() {
        if (!shared_) return;
        {
            std::lock_guard lock(shared_->mutex);
            --shared_->senders;
        }
        shared_.reset();
    }
    bool valid() const { return shared_ != nullptr; }

private:
    void attach() {
        if (!shared_) return;
        std::lock_guard lock(shared_->mutex);
        ++shared_->senders;
    }
    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> s) : shared_(std::move(s)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& o) noexcept {
        if (this != &o) {
            close();
            shared_ = std::move(o.shared_);
        }
        return *this;
    }
    ~Receiver() { close(); }

    // Takes the oldest value if there is one; otherwise tells an empty queue from a channel
    // that can never receive again.
    RecvStatus try_recv(T& out) {
        if (!shared_) return RecvStatus::Disconnected;
        std::lock_guard lock(shared_->mutex);
        if (!shared_->queue.empty()) {
            out = std::move(shared_->queue.front());
            shared_->queue.pop_front();
            return RecvStatus::Value;
        }
        return shared_->senders == 0 ? RecvStatus::Disconnected : RecvStatus::Empty;
    }
    std::optional<T> try_recv() {
        T v{};
        if (try_recv(v) == RecvStatus::Value) return v;
        return std::nullopt;
    }
    void close() {
        if (!shared_) return;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->receiver_alive = false;
            shared_->queue.clear();
        }
        shared_.reset();
    }
    bool valid() const { return shared_ != nullptr; }

private:
    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto shared = std::make_shared<channel_detail::Shared<T>>();
    return {Sender<T>(shared), Receiver<T>(shared)};
}
