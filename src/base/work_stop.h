#pragma once
#include <atomic>
#include <memory>

// Lets the work on a thread be called off from another: a page load that a newer request
// replaced must give back its curl and its memory at once rather than read an answer no one
// will see. The curl runs of a thread inside a `StopScope` end early once its flag is raised.

using StopFlag = std::shared_ptr<std::atomic<bool>>;

inline StopFlag make_stop_flag() { return std::make_shared<std::atomic<bool>>(false); }

// Raises its flag when it goes: the owner of a piece of work calls it off by dropping it.
class StopOnDrop {
public:
    StopOnDrop() = default;
    explicit StopOnDrop(StopFlag flag) : flag_(std::move(flag)) {}
    StopOnDrop(StopOnDrop&& other) noexcept = default;
    StopOnDrop& operator=(StopOnDrop&& other) noexcept {
        if (this != &other) {
            raise();
            flag_ = std::move(other.flag_);
        }
        return *this;
    }
    StopOnDrop(const StopOnDrop&) = delete;
    StopOnDrop& operator=(const StopOnDrop&) = delete;
    ~StopOnDrop() { raise(); }
    const StopFlag& flag() const { return flag_; }

private:
    void raise() {
        if (flag_) flag_->store(true);
    }
    StopFlag flag_;
};

// While it lives, `work_stopped` on this thread reads `flag`.
class StopScope {
public:
    explicit StopScope(StopFlag flag);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    StopFlag flag_;
    const std::atomic<bool>* outer_;
};

// True once the work on this thread has been called off, or all work has (the program is
// leaving); otherwise never outside a StopScope.
bool work_stopped();

// Calls off the work of every thread, for good: the program is leaving.
void call_off_all_work();
