// Threads on Linux: pthreads with the requested stack size.
#include "platform/thread.h"

#include "platform/thread/state.h"

#include <pthread.h>

#include <cstring>

namespace velto::platform {
namespace {
void* run(void* argument) {
  static_cast<Thread::State*>(argument)->run();
  return nullptr;
}
}  // namespace

std::optional<Thread> Thread::start_native(std::function<void()> body, std::size_t stack_size,
                                           std::string& error) {
  auto state = std::make_unique<State>();
  state->body = std::move(body);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t handle{};
  // The State's address stays fixed when the unique_ptr later moves into the Thread, so the
  // pointer handed to run stays valid.
  const int result = pthread_create(&handle, &attributes, &run, state.get());
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    // pthread_create returns the error number instead of setting errno.
    error = std::strerror(result);
    return std::nullopt;
  }
  // Stored as an integer so State can hold either platform's handle.
  state->handle = static_cast<std::uintptr_t>(handle);
  state->joinable = true;
  return Thread(std::move(state));
}

void join_native(Thread::State& state) {
  // The thread's exit value is ignored; an escaped exception is already kept in State::failure by
  // run.
  pthread_join(static_cast<pthread_t>(state.handle), nullptr);
}

}  // namespace velto::platform
