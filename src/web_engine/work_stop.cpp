/*
 * Each thread keeps its innermost StopScope's flag; a scope's destructor restores the outer one,
 * and work_stopped is false with none.
 */
#include "web_engine/work_stop.h"

namespace {
thread_local const std::atomic<bool>* current_flag = nullptr;
}

StopScope::StopScope(StopFlag flag) : flag_(std::move(flag)), outer_(current_flag) { current_flag = flag_.get(); }

StopScope::~StopScope() { current_flag = outer_; }

bool work_stopped() { return current_flag != nullptr && current_flag->load(std::memory_order_relaxed); }
