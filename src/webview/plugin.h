// A plug-in: a named set of commands the page calls as "plugin:<name>|<command>", plus a
// script injected into every page before the page's own scripts.
#pragma once

#include "context/access_control.h"
#include "webview/invoke.h"

#include <string>
#include <string_view>

namespace velto::webview {

struct PluginEnv {
  // The plug-in's global scope from the access-control data; nullptr when it has none.
  const context::Scopes* scope = nullptr;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  virtual std::string init_script() const { return {}; }
  // Runs a command that passed the access check; false when the plug-in has no such command.
  virtual bool handle(std::string_view command, const Invoke& call, const PluginEnv& env) = 0;
};

}  // namespace velto::webview
