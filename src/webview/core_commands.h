// The framework's own commands (events, window, web view and application groups) that the
// page may be granted. Those this backend cannot carry out answer an error.
#pragma once

#include "context/context.h"
#include "webview/events.h"
#include "webview/invoke.h"
#include "webview/window_state.h"

#include <functional>
#include <optional>
#include <string_view>

namespace velto::webview {

struct CoreEnv {
  const context::Context* context = nullptr;
  EventRegistry* events = nullptr;
  // Runs the deliveries of an emission (on the main thread, where commands run).
  std::function<void(EventRegistry::Emission)> deliver;
  // The snapshot of the window with this label, nothing when there is none.
  std::function<std::optional<WindowState>(std::string_view label)> window;
  // The labels of every window (and, one each, of every web view).
  std::function<std::vector<std::string>()> window_labels;
};

// The core plug-in names: app, event, image, menu, path, resources, tray, webview, window.
bool is_core_plugin(std::string_view plugin);

// Runs a core command that passed the access check and answers the call.
void run_core_command(std::string_view plugin, std::string_view command, const Invoke& call,
                      const CoreEnv& env);

}  // namespace velto::webview
