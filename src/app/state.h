// The application state the page sees, the event payloads, and the two functions through which
// the session flow changes the status and reports an error. Every fact is stored before the
// event that announces it is sent.
#pragma once

#include "app/app_handle.h"
#include "collectors/model.h"
#include "runtime/locks.h"

#include <optional>
#include <string>

namespace velto::app {

inline constexpr const char* kStatusEvent = "diagnostic-status";
inline constexpr const char* kReportEvent = "diagnostic-report";
inline constexpr const char* kSessionEvent = "diagnostic-session";
inline constexpr const char* kConnectionStatusEvent = "diagnostic-connection-status";
inline constexpr const char* kErrorEvent = "diagnostic-error";

struct StatusPayload {
  std::string phase;
  std::string message;
};

struct SessionInfo {
  std::string code;
  bool connected = false;
};

struct ErrorPayload {
  std::string message;
};

// Compact JSON forms, keys in field order.
std::string to_json(const StatusPayload& payload);
std::string to_json(const SessionInfo& payload);
std::string to_json(const ErrorPayload& payload);

struct AppState {
  std::optional<collectors::DiagnosticReport> report;
  StatusPayload status;
  std::optional<SessionInfo> session;
  std::optional<std::string> error;
};

using AppStateLock = runtime::RwLock<AppState>;

// Status "starting" / "Starting...", everything else empty.
AppState initial_app_state();

// APP_STATE: the process's state, created with initial_app_state() on first use.
AppStateLock& app_state();

// Stores the status, then sends "diagnostic-status"; a failed send is dropped.
runtime::Task<void> set_status(AppHandle& app, std::string phase, std::string message,
                               AppStateLock& state = app_state());

// Sends "diagnostic-error" with {message}; does not touch the state.
bool emit_diagnostic_error(AppHandle& app, std::string message);

}  // namespace velto::app
