// The portable half of Thread: ownership, moves and joining.
#include "platform/thread.h"

#include "platform/thread/state.h"

namespace velto::platform {

std::exception_ptr Thread::join() {
  if (!state_) return nullptr;
  if (state_->joinable) {
    join_native(*state_);
    state_->joinable = false;
  }
  return state_->failure;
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
