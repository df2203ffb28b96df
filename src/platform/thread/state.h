// What a Thread owns, shared by the portable part and the two platform starts.
#pragma once

#include "platform/thread.h"

#include <cstdint>

namespace velto::platform {

struct Thread::State {
  std::function<void()> body;
  std::exception_ptr failure;
  std::uintptr_t handle = 0;  // pthread_t or HANDLE
  bool joinable = false;

  // The body with its escaping exception kept for the joiner.
  void run() noexcept {
    try {
      body();
    } catch (...) {
      failure = std::current_exception();
    }
  }
};

// Waits for the native thread and releases it (windows.cpp or linux.cpp).
void join_native(Thread::State& state);

}  // namespace velto::platform
