// APP_STATE, the payload JSON forms, set_status and emit_diagnostic_error.
#include "app/state.h"

#include "json/writer.h"

namespace velto::app {

std::string to_json(const StatusPayload& payload) {
  std::string out = "{\"phase\":";
  json::append_string(out, payload.phase);
  out += ",\"message\":";
  json::append_string(out, payload.message);
  out += '}';
  return out;
}

// The code goes through the JSON string escaper and the flag is a bare literal, e.g. code "K7M2QX"
// with connected set gives {"code":"K7M2QX","connected":true}.
std::string to_json(const SessionInfo& payload) {
  std::string out = "{\"code\":";
  json::append_string(out, payload.code);
  out += payload.connected ? ",\"connected\":true}" : ",\"connected\":false}";
  return out;
}

std::string to_json(const ErrorPayload& payload) {
  std::string out = "{\"message\":";
  json::append_string(out, payload.message);
  out += '}';
  return out;
}

AppState initial_app_state() {
  AppState state;
  state.status = StatusPayload{"starting", "Starting..."};
  return state;
}

AppStateLock& app_state() {
  // Never destroyed: tasks may still use it while the process exits.
  static AppStateLock* state = new AppStateLock(initial_app_state());
  return *state;
}

runtime::Task<void> set_status(AppHandle& app, std::string phase, std::string message,
                               AppStateLock& state) {
  // One payload is both stored in the state and serialized for the event, so it is copied into the
  // state rather than moved.
  StatusPayload payload{std::move(phase), std::move(message)};
  {
    // The write guard lives only in this block, so the lock is released before emit runs and the
    // stored status is already visible to any reader the event prompts.
    auto guard = co_await state.write();
    guard->status = payload;
  }
  app.emit(kStatusEvent, to_json(payload));  // a failed send changes nothing
}

bool emit_diagnostic_error(AppHandle& app, std::string message) {
  return app.emit(kErrorEvent, to_json(ErrorPayload{std::move(message)}));
}

}  // namespace velto::app
