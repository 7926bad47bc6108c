/*
 * Each thread keeps a pointer to the flag of its innermost StopScope, and each scope puts back the
 * outer pointer when it ends, so scopes nest. A separate process-wide flag, once set, makes
 * work_stopped true on every thread.
 */
#include "base/work_stop.h"

namespace {
thread_local const std::atomic<bool>* current_flag = nullptr;
std::atomic<bool> all_called_off{false};
}

StopScope::StopScope(StopFlag flag) : flag_(std::move(flag)), outer_(current_flag) { current_flag = flag_.get(); }

StopScope::~StopScope() { current_flag = outer_; }

bool work_stopped() {
    return all_called_off.load(std::memory_order_relaxed) ||
           (current_flag != nullptr && current_flag->load(std::memory_order_relaxed));
}

void call_off_all_work() { all_called_off.store(true); }
