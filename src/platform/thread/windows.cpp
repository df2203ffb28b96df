// Threads on Windows: CreateThread with the requested stack reservation.
#include "platform/thread.h"

#include <windows.h>

namespace velto::platform {

struct Thread::State {
  std::function<void()> body;
  std::exception_ptr failure;
  HANDLE handle = nullptr;
};

namespace {
DWORD WINAPI run(LPVOID argument) {
  auto* state = static_cast<Thread::State*>(argument);
  try {
    state->body();
  } catch (...) {
    state->failure = std::current_exception();
  }
  return 0;
}
}  // namespace

std::optional<Thread> Thread::start(std::function<void()> body, std::size_t stack_size,
                                    std::string& error) {
  auto state = std::make_unique<State>();
  state->body = std::move(body);
  state->handle = CreateThread(nullptr, stack_size, &run, state.get(),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!state->handle) {
    error = "CreateThread failed with error " + std::to_string(GetLastError());
    return std::nullopt;
  }
  return Thread(std::move(state));
}

std::exception_ptr Thread::join() {
  if (state_ && state_->handle) {
    WaitForSingleObject(state_->handle, INFINITE);
    CloseHandle(state_->handle);
    state_->handle = nullptr;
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
