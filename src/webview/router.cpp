// Command routing with the origin and access checks in front.
#include "webview/router.h"

#include "context/access_control.h"
#include "json/nesting.h"

namespace velto::webview {
namespace {
constexpr std::string_view kInvalidMessage = "invalid IPC message";
}  // namespace

std::variant<IpcMessage, std::string> parse_ipc_message(std::string_view text) {
  // The message object is one level; its arguments may nest as deep as any JSON we read.
  json::NestingCheck check(json::kMaxNesting + 1);
  if (!json::passes(text, check)) {
    if (check.too_deep()) {
      return "invalid IPC message: arguments nested deeper than " +
             std::to_string(json::kMaxNesting) + " levels";
    }
    return std::string(kInvalidMessage);
  }
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_object()) return std::string(kInvalidMessage);
  auto cmd = value.find("cmd");
  if (cmd == value.end() || !cmd->is_string()) return std::string(kInvalidMessage);
  IpcMessage message{cmd->get<std::string>(), nlohmann::json::object()};
  auto args = value.find("args");
  if (args != value.end() && !args->is_null()) message.args = std::move(*args);
  return message;
}

Router::Router(const context::Context& context, OriginPolicy origins,
               std::vector<std::shared_ptr<Plugin>> plugins, InvokeHandler handler, CoreEnv core)
    : context_(context),
      origins_(std::move(origins)),
      plugins_(std::move(plugins)),
      handler_(std::move(handler)),
      core_(std::move(core)) {}

void Router::dispatch(std::string_view page_uri, const Invoke& call) const {
  // No command of any kind for a page the program did not serve.
  if (!origins_.allows(page_uri)) {
    return call.reject("command " + call.command + " is not allowed from origin " +
                       std::string(page_uri));
  }
  std::string_view name = call.command;
  if (!name.starts_with("plugin:")) {
    if (handler_ && handler_(call)) return;
    return call.reject("Command " + call.command + " not found");
  }
  std::string_view rest = name.substr(7);
  std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) {
    return call.reject("Command " + call.command + " not found");
  }
  std::string_view plugin = rest.substr(0, bar);
  std::string_view command = rest.substr(bar + 1);
  if (!context::command_allowed(context_.access, call.command, call.window_label,
                                call.webview_label, true)) {
    return call.reject(std::string(plugin) + "." + std::string(command) +
                       " not allowed: the window \"" + call.window_label +
                       "\" has no grant for this command");
  }
  if (is_core_plugin(plugin)) return run_core_command(plugin, command, call, core_);
  for (const auto& p : plugins_) {
    if (p->name() != plugin) continue;
    PluginEnv env;
    auto scope = context_.access.global_scopes.find(std::string(plugin));
    if (scope != context_.access.global_scopes.end()) env.scope = &scope->second;
    if (p->handle(command, call, env)) return;
    break;
  }
  call.reject("Command " + call.command + " not found");
}

}  // namespace velto::webview
