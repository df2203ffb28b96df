// The application builder and the running application: plug-ins, the program's invoke
// handler and setup hook go in; build() makes the configured window from the context;
// run() enters the window event loop and does not return.
#pragma once

#include "app/app_handle.h"
#include "context/context.h"
#include "webview/events.h"
#include "webview/invoke.h"
#include "webview/plugin.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velto::webview {

// The application as the setup hook sees it.
class Application {
 public:
  virtual ~Application() = default;
  // A handle for the program's tasks: emit to every target, request the exit.
  virtual std::shared_ptr<app::AppHandle> handle() = 0;
  // A native listener; called on the main thread for every event of that name.
  virtual std::uint64_t listen(std::string event, NativeListener listener) = 0;
};

// Returns an error text to stop the application.
using SetupHook = std::function<std::optional<std::string>(Application&)>;

class App : public Application {
 public:
  // Shows the window, calls the setup hook and runs the event loop. The process ends inside:
  // with 0 when the window is closed, with the requested code on an exit request.
  [[noreturn]] virtual void run() = 0;
};

class Builder {
 public:
  Builder() = default;  // the default settings

  Builder& plugin(std::shared_ptr<Plugin> plugin);
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);

  // Opens the display and creates the configured windows; an error text when that fails.
  std::variant<std::unique_ptr<App>, std::string> build(context::Context context);

  // The pieces, for the backend.
  std::vector<std::shared_ptr<Plugin>> plugins;
  InvokeHandler handler;
  SetupHook setup_hook;
};

// The link opener with the desktop's default handlers.
std::shared_ptr<Plugin> opener_plugin();

}  // namespace velto::webview
