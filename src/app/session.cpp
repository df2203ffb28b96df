// orchestrate: the one session flow of the process, and the support code it draws.
#include "app/session.h"

#include "app/os/os.h"
#include "collectors/collect.h"
#include "collectors/json.h"
#include "log/log.h"
#include "platform/process.h"

#ifndef VELTO_SUPPORT_SERVER_URL
#error "VELTO_SUPPORT_SERVER_URL must be set by the build"
#endif

namespace velto::app {

namespace {
constexpr const char* kLibTarget = "velto_diagnostic_lib";

// The end of a failed connection attempt: the error stored and sent, then "offline".
runtime::Task<void> end_offline(AppHandle& app, AppStateLock& state, const std::string& failure) {
  // Example: failure "timed out" stores and sends "Connection failed: timed out. Diagnostics
  // collected locally."
  log::get(kLibTarget).warn("orchestrate: connection failed: {}", failure);
  std::string error = "Connection failed: " + failure + ". Diagnostics collected locally.";
  {
    // The error is written into the state before it is emitted, so get_current_state already
    // returns it when the page reacts to the event.
    auto guard = co_await state.write();
    guard->error = error;
  }
  emit_diagnostic_error(app, std::move(error));
  co_await set_status(app, "offline", "Offline -- diagnostics collected locally", state);
}
}  // namespace

// Each of the six draws keeps its top five bits (0..31) as an index into kSessionCodeAlphabet; for
// example, 0xF8000000 >> 27 is 31. The first failed draw ends the code, with the source's error
// text.
std::optional<std::string> session_code_from(const RandomSource& next_u32, std::string& error) {
  std::string code;
  code.reserve(6);
  for (int i = 0; i < 6; ++i) {
    const auto value = next_u32(error);
    if (!value) return std::nullopt;
    code += kSessionCodeAlphabet[*value >> 27];
  }
  return code;
}

std::optional<std::string> generate_session_code(std::string& error) {
  return session_code_from(&os::secure_random_u32, error);
}

// Wires in the real elevation check, the collectors, the build-time server URL, and the
// process-wide state and client slot.
SessionDeps default_session_deps() {
  SessionDeps deps;
  deps.is_elevated = &platform::is_elevated;
  deps.collect = [] { return collectors::collect_all(); };
  deps.server_url = VELTO_SUPPORT_SERVER_URL;
  deps.state = &app_state();
  deps.slot = websocket::ws_client();
  return deps;
}

runtime::Task<void> orchestrate(std::shared_ptr<AppHandle> app) {
  return orchestrate(std::move(app), default_session_deps());
}

runtime::Task<void> orchestrate(std::shared_ptr<AppHandle> app, SessionDeps deps) {
  auto& logger = log::get(kLibTarget);
  AppStateLock& state = *deps.state;

  // The status steps through elevation, collecting, connecting, sending and ready, in that order,
  // or ends at offline when there is no session.
  co_await set_status(*app, "elevation", "Checking privileges...", state);
  const bool elevated = deps.is_elevated();
  logger.info("orchestrate: elevated={}", elevated ? "true" : "false");

  co_await set_status(*app, "collecting", "Collecting diagnostics...", state);
  // Collection runs on the blocking pool, so the run-time workers stay free while it works.
  auto joined = co_await runtime::spawn_blocking(deps.collect);
  if (!joined.ok()) {
    const std::string failure = joined.failure->describe();
    logger.error("orchestrate: task panic: {}", failure);
    std::string error = "Collection task failed: " + failure;
    {
      auto guard = co_await state.write();
      guard->error = error;
    }
    emit_diagnostic_error(*app, std::move(error));
    // After a failed collection no status is set, so the status stays at collecting.
    co_return;
  }
  collectors::DiagnosticReport report = std::move(*joined.value);
  logger.info("orchestrate: collection done, privileged={}", report.privileged ? "true" : "false");
  {
    auto guard = co_await state.write();
    // A copy goes into the state because the local report is still needed for the send below.
    guard->report = report;
  }
  // The report is emitted before connecting, so the page shows it even if the session fails.
  app->emit(kReportEvent, collectors::serialize_report(report));

  co_await set_status(*app, "connecting", "Connecting to support server...", state);
  std::string random_error;
  const auto drawn = session_code_from(deps.random, random_error);
  // Without a secure code there is no session to offer: the attempt fails like a connect.
  if (!drawn) {
    co_await end_offline(*app, state, random_error);
    co_return;
  }
  const std::string code = *drawn;
  logger.info("orchestrate: code={}, connecting to {}", code, deps.server_url);

  websocket::WsClient client(code);
  // A non-empty result holds the failure text, and it ends the flow offline exactly like a failed
  // code draw.
  if (auto failed = co_await client.connect(deps.server_url)) {
    co_await end_offline(*app, state, *failed);
    co_return;
  }
  logger.info("orchestrate: connected");
  {
    auto slot = co_await deps.slot->write();
    // The client is moved into the shared slot only after it has connected, so in this flow the
    // slot never holds an unconnected client.
    slot->emplace(std::move(client));
  }

  const SessionInfo session{code, true};
  {
    auto guard = co_await state.write();
    guard->session = session;
  }
  app->emit(kSessionEvent, to_json(session));

  co_await set_status(*app, "sending", "Sending diagnostics...", state);
  {
    auto slot = co_await deps.slot->read();
    if (slot->has_value()) {
      // A failed send is only logged; the status still moves on to ready.
      if (auto failed = co_await (*slot)->send_diagnostics(report)) {
        logger.error("orchestrate: send failed: {}", *failed);
      }
    }
  }

  co_await set_status(*app, "ready", "Ready", state);
  // The poller is spawned detached and keeps its own handle and the slot, so it outlives this
  // coroutine.
  runtime::spawn(websocket::connection_status_poller(app, deps.slot, deps.poll_period));
}

}  // namespace velto::app
