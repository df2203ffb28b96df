// The way of one page call: origin check, then for plug-in commands the access check and the
// plug-in, otherwise the program's invoke handler.
#pragma once

#include "context/context.h"
#include "webview/core_commands.h"
#include "webview/invoke.h"
#include "webview/origin.h"
#include "webview/plugin.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velto::webview {

struct IpcMessage {
  std::string command;
  nlohmann::json args;
};

// The bridge's message text {"cmd":"...","args":{...}}, or the error text when it is not that
// or its arguments nest too deep to be read safely. Check the sender's origin first.
std::variant<IpcMessage, std::string> parse_ipc_message(std::string_view text);

class Router {
 public:
  Router(const context::Context& context, OriginPolicy origins,
         std::vector<std::shared_ptr<Plugin>> plugins, InvokeHandler handler, CoreEnv core);

  // page_uri: the address of the page that made the call (the web view's current URI).
  void dispatch(std::string_view page_uri, const Invoke& call) const;

  const std::vector<std::shared_ptr<Plugin>>& plugins() const { return plugins_; }
  bool allows_origin(std::string_view uri) const { return origins_.allows(uri); }

 private:
  const context::Context& context_;
  OriginPolicy origins_;
  std::vector<std::shared_ptr<Plugin>> plugins_;
  InvokeHandler handler_;
  CoreEnv core_;
};

}  // namespace velto::webview
