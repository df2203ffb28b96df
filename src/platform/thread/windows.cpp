// Threads on Windows: CreateThread with the requested stack reservation.
#include "platform/thread.h"

#include "platform/thread/state.h"

#include <windows.h>

namespace velto::platform {
namespace {
DWORD WINAPI run(LPVOID argument) {
  static_cast<Thread::State*>(argument)->run();
  return 0;
}
}  // namespace

std::optional<Thread> Thread::start_native(std::function<void()> body, std::size_t stack_size,
                                           std::string& error) {
  auto state = std::make_unique<State>();
  state->body = std::move(body);
  // With STACK_SIZE_PARAM_IS_A_RESERVATION the size is the reserved stack, not the initially
  // committed one; the State's address stays fixed after the move below, so run can keep using it.
  HANDLE handle = CreateThread(nullptr, stack_size, &run, state.get(),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!handle) {
    // Only the numeric error code is reported, not its message text.
    error = "CreateThread failed with error " + std::to_string(GetLastError());
    return std::nullopt;
  }
  state->handle = reinterpret_cast<std::uintptr_t>(handle);
  state->joinable = true;
  return Thread(std::move(state));
}

void join_native(Thread::State& state) {
  const auto handle = reinterpret_cast<HANDLE>(state.handle);
  WaitForSingleObject(handle, INFINITE);
  // The handle is closed here, once, because Thread::join clears joinable after this returns.
  CloseHandle(handle);
}

}  // namespace velto::platform
