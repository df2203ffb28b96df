// The portable half of Thread: ownership, moves and joining.
#include "platform/thread.h"

#include "platform/thread/state.h"
#include "platform/thread_start.h"

#include <system_error>

namespace velto::platform {

std::optional<Thread> Thread::start(std::function<void()> body, std::size_t stack_size,
                                    std::string& error) {
  // The test seam is asked before the native start, so a refused start sets error without creating
  // a thread.
  if (thread_start_refused()) {
    error = std::make_error_code(std::errc::resource_unavailable_try_again).message();
    return std::nullopt;
  }
  return start_native(std::move(body), stack_size, error);
}

std::exception_ptr Thread::join() {
  if (!state_) return nullptr;
  // Clearing joinable makes repeated joins, and the destructor after an explicit join, skip the
  // native wait; failure stays readable.
  if (state_->joinable) {
    join_native(*state_);
    state_->joinable = false;
  }
  return state_->failure;
}

Thread::Thread(std::unique_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept {
  // The running thread is joined first so it is not abandoned when its state is replaced.
  join();
  state_ = std::move(other.state_);
  return *this;
}
Thread::~Thread() { join(); }

}  // namespace velto::platform
