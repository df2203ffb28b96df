// Test helper: makes thread starts fail while it lives, the way a system out of threads does.
#pragma once

#include "platform/thread_start.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace velto::testing {

class ThreadStartFault {
 public:
  // Every start from the nth one on (1 is the next start) fails.
  static ThreadStartFault from_nth(int nth) {
    auto starts = std::make_shared<std::atomic<int>>(0);
    return ThreadStartFault([starts, nth] { return ++*starts >= nth; });
  }
  // Starts made by the calling thread succeed; every other thread's start fails.
  static ThreadStartFault off_this_thread() {
    return ThreadStartFault(
        [self = std::this_thread::get_id()] { return std::this_thread::get_id() != self; });
  }

  ThreadStartFault(ThreadStartFault&& other) noexcept : active_(other.active_) {
    other.active_ = false;
  }
  ThreadStartFault& operator=(ThreadStartFault&&) = delete;
  ~ThreadStartFault() {
    if (active_) platform::testing::set_thread_start_fault({});
  }

 private:
  explicit ThreadStartFault(std::function<bool()> refuse) {
    platform::testing::set_thread_start_fault(std::move(refuse));
  }
  bool active_ = true;
};

}  // namespace velto::testing
