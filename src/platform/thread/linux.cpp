// Threads on Linux: pthreads with the requested stack size.
#include "platform/thread.h"

#include <pthread.h>

#include <cstring>

namespace velto::platform {

struct Thread::State {
  std::function<void()> body;
  std::exception_ptr failure;
  pthread_t handle{};
  bool joinable = false;
};

namespace {
void* run(void* argument) {
  auto* state = static_cast<Thread::State*>(argument);
  try {
    state->body();
  } catch (...) {
    state->failure = std::current_exception();
  }
  return nullptr;
}
}  // namespace

std::optional<Thread> Thread::start(std::function<void()> body, std::size_t stack_size,
                                    std::string& error) {
  auto state = std::make_unique<State>();
  state->body = std::move(body);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack_size);
  const int result = pthread_create(&state->handle, &attributes, &run, state.get());
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    error = std::strerror(result);
    return std::nullopt;
  }
  state->joinable = true;
  return Thread(std::move(state));
}

std::exception_ptr Thread::join() {
  if (state_ && state_->joinable) {
    pthread_join(state_->handle, nullptr);
    state_->joinable = false;
  }
  return state_ ? state_->failure : nullptr;
}

Thread::Thread(std::unique_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept {
  join();
  state_ = std::move(other.state_);
  return *this;
}
Thread::~Thread() { join(); }

}  // namespace velto::platform
