// The session flow: privileges, collection, report to the page, support code, connect, send,
// "ready", then the connection-status poller.
#pragma once

#include "app/app_handle.h"
#include "app/os/os.h"
#include "app/state.h"
#include "collectors/model.h"
#include "runtime/runtime.h"
#include "websocket/client.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velto::app {

inline constexpr const char* kSessionCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// One 32-bit value, or nothing with the source's error text in error.
using RandomSource = std::function<std::optional<std::uint32_t>(std::string& error)>;

// Six symbols, each the top five bits of a fresh 32-bit value of the OS's secure generator.
// Nothing, with the generator's error text, when the generator fails: never a guessable code.
std::optional<std::string> generate_session_code(std::string& error);

// The same algorithm over any source of 32-bit values.
std::optional<std::string> session_code_from(const RandomSource& next_u32, std::string& error);

// What the flow talks to; the defaults are the program's own.
struct SessionDeps {
  std::function<bool()> is_elevated;
  std::function<collectors::DiagnosticReport()> collect;
  std::string server_url;  // SUPPORT_SERVER_URL
  RandomSource random = &os::secure_random_u32;
  AppStateLock* state = nullptr;
  websocket::ClientSlot slot;
  std::chrono::milliseconds poll_period{5000};
};
SessionDeps default_session_deps();

// The flow with the program's own parts.
runtime::Task<void> orchestrate(std::shared_ptr<AppHandle> app);
runtime::Task<void> orchestrate(std::shared_ptr<AppHandle> app, SessionDeps deps);

}  // namespace velto::app
