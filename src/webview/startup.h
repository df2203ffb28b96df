// Program start on this framework: the start line's argument list, the context thread with
// its 8 MiB stack, and the exit status 101 for every start-up failure.
#pragma once

#include "context/context.h"
#include "webview/builder.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velto::webview {

inline constexpr int STARTUP_FAILURE_EXIT = 101;
inline constexpr std::size_t CONTEXT_THREAD_STACK = 8 * 1024 * 1024;

struct ContextOutcome {
  enum class Kind { Built, SpawnFailed, Panicked };
  Kind kind = Kind::Built;
  std::optional<context::Context> context;
  std::string error;  // the OS error for SpawnFailed, the panic message for Panicked
};

// Runs build on a new named thread with an 8 MiB stack and joins it. A panic (exception) is
// reported on standard error for that thread.
ContextOutcome build_context_on_thread(std::function<context::Context()> build);

// Start-up steps 10 to 12: the context thread, build, run. Never returns; failures write
// their message to standard error and end the process with 101. An exception out of the
// builder counts as a failed build.
[[noreturn]] void build_and_run(Builder builder, std::function<context::Context()> build_context);

// Runs the whole start-up on the main thread. An exception out of it ends the process with
// 101 and its message on standard error, never with std::terminate.
[[noreturn]] void run_startup(const std::function<void()>& start);

}  // namespace velto::webview
