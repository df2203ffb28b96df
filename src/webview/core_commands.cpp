// The core command groups. Getters read a window snapshot; the event commands work on the
// registry; everything else granted is answered as not supported by this backend.
#include "webview/core_commands.h"

#include "context/access_control.h"
#include "json/writer.h"
#include "webview/command_args.h"

#include <array>

namespace velto::webview {
namespace {

// The version of this framework, answered by the application group.
constexpr const char* FRAMEWORK_VERSION = "1.0.0";

// Gives the text as a JSON string literal, built by json::append_string, for results the page
// reads as JSON.
std::string json_text(std::string_view text) {
  std::string out;
  json::append_string(out, text);
  return out;
}

// An 800 by 600 size gives {"width":800,"height":600}, with both fields as plain decimal integers.
std::string size_json(const PhysicalSize& size) {
  return "{\"width\":" + std::to_string(size.width) + ",\"height\":" + std::to_string(size.height) +
         "}";
}

// The rejection names the command by its access-control key, so the page sees which group and
// command this backend does not carry out.
void not_supported(std::string_view plugin, std::string_view command, const Invoke& call) {
  call.reject("command " + context::command_key(plugin, command) +
              " is not supported by this window backend");
}

// Arguments that are not an object and a missing "payload" key both give the text null. Otherwise
// the payload value is written again with json::write, so the emitted payload is one JSON value.
std::string payload_of(const nlohmann::json& args) {
  if (!args.is_object()) return "null";
  auto it = args.find("payload");
  return it == args.end() ? "null" : json::write(*it);
}

// Reads the event target; rejected with the argument reader's text form.
std::optional<EventTarget> read_target(const CommandArgs& args, const Invoke& call) {
  // When this returns nothing, the call has already been rejected, so callers must return without
  // answering again. value() rejects a missing "target". An object that EventTarget::from_json
  // refuses, such as {"kind":"Window"} with no label, is rejected here with the object shown in
  // the detail.
  auto value = args.value("target");
  if (!value.ok()) {
    call.reject(value.error());
    return std::nullopt;
  }
  auto target = EventTarget::from_json(value.value());
  if (!target)
    call.reject(args.rejection("target", "unknown event target " + json::write(value.value())));
  return target;
}

void run_event_command(std::string_view command, const Invoke& call, const CoreEnv& env) {
  // The reader keeps a reference to call.args, which lives as long as call, so it stays valid for
  // the whole function.
  CommandArgs args(std::string(command), call.args);
  // Each command reads its keys in a fixed order, so the first invalid key decides the rejection
  // text: listen checks event, then target, then handler.
  if (command == "listen") {
    auto event = args.string("event");
    if (!event.ok()) return call.reject(event.error());
    auto target = read_target(args, call);
    if (!target) return;
    auto handler = args.unsigned_integer("handler");
    if (!handler.ok()) return call.reject(handler.error());
    std::uint64_t id =
        env.events->listen(call.webview_label, event.value(), *target, handler.value());
    // The new listener's id is answered as a bare decimal number, such as 7, which the page later
    // passes back as eventId.
    return call.resolve(std::to_string(id));
  }
  if (command == "unlisten") {
    auto event = args.string("event");
    if (!event.ok()) return call.reject(event.error());
    auto id = args.unsigned_integer("eventId");
    if (!id.ok()) return call.reject(id.error());
    // The bool from unlisten is not consulted, so the call resolves null whether or not a listener
    // matched.
    env.events->unlisten(call.webview_label, event.value(), id.value());
    return call.resolve("null");
  }
  if (command == "emit") {
    auto event = args.string("event");
    if (!event.ok()) return call.reject(event.error());
    // The payload is taken from the raw arguments, not from the reader, so a missing payload is
    // sent as null rather than rejected. env.deliver runs the resulting deliveries.
    env.deliver(env.events->broadcast(event.value(), payload_of(call.args)));
    return call.resolve("null");
  }
  if (command == "emit_to") {
    // Unlike emit, the target is read before the event name, so a bad target is reported first.
    auto target = read_target(args, call);
    if (!target) return;
    auto event = args.string("event");
    if (!event.ok()) return call.reject(event.error());
    env.deliver(env.events->emit_to(*target, event.value(), payload_of(call.args)));
    return call.resolve("null");
  }
  // Any other command of the event group is answered as not supported.
  not_supported("event", command, call);
}

void run_window_command(std::string_view plugin, std::string_view command, const Invoke& call,
                        const CoreEnv& env) {
  // The two list commands need no label and no window snapshot, so they are answered before the
  // label argument is read.
  if (command == "get_all_windows") {
    std::string out = "[";
    for (const auto& label : env.window_labels()) {
      // Until the first label is added the buffer holds only "[", so a size above 1 means a comma
      // is needed. Labels a and b give ["a","b"].
      if (out.size() > 1) out += ',';
      json::append_string(out, label);
    }
    return call.resolve(out + "]");
  }
  if (command == "get_all_webviews") {
    std::string out = "[";
    for (const auto& label : env.window_labels()) {
      if (out.size() > 1) out += ',';
      // Each window holds one web view under the same label, so both fields repeat it:
      // {"windowLabel":"main","label":"main"}.
      out += "{\"windowLabel\":" + json_text(label) + ",\"label\":" + json_text(label) + "}";
    }
    return call.resolve(out + "]");
  }
  CommandArgs args(std::string(command), call.args);
  // The label is read before the command is looked up, so a non-string label rejects even a
  // command that the table does not list.
  auto label = args.optional_string("label");
  if (!label.ok()) return call.reject(label.error());
  // Without a label, the webview group addresses the caller's web view and the window group
  // addresses the caller's window.
  std::string wanted =
      label.value().value_or(plugin == "webview" ? call.webview_label : call.window_label);
  // The snapshot is taken only after a command has matched. When the label names no window, this
  // rejects the call itself and returns nothing.
  auto state_for = [&]() -> std::optional<WindowState> {
    auto state = env.window(wanted);
    if (!state) call.reject("window not found: " + wanted);
    return state;
  };
  using Getter = std::string (*)(const WindowState&);
  struct Query {
    const char* plugin;
    const char* command;
    Getter get;
  };
  // The table is built once, on first use. Captureless lambdas convert to the Getter function
  // pointer. Each entry pairs a group and a command with the JSON text it answers from a snapshot.
  static const Query queries[] = {
      {"window", "title", [](const WindowState& s) { return json_text(s.title); }},
      {"window", "scale_factor",
       [](const WindowState& s) {
         std::string out;
         json::append_double(out, s.scale_factor);
         return out;
       }},
      {"window", "inner_size", [](const WindowState& s) { return size_json(s.inner_size); }},
      {"window", "outer_size", [](const WindowState& s) { return size_json(s.outer_size); }},
      {"window", "inner_position", [](const WindowState& s) { return to_json(s.inner_position); }},
      {"window", "outer_position", [](const WindowState& s) { return to_json(s.outer_position); }},
      {"webview", "webview_size", [](const WindowState& s) { return size_json(s.inner_size); }},
      {"webview", "webview_position",
       [](const WindowState&) { return to_json(PhysicalPosition{}); }},
      {"window", "is_fullscreen",
       [](const WindowState& s) { return std::string(s.fullscreen ? "true" : "false"); }},
      {"window", "is_minimized",
       [](const WindowState& s) { return std::string(s.minimized ? "true" : "false"); }},
      {"window", "is_maximized",
       [](const WindowState& s) { return std::string(s.maximized ? "true" : "false"); }},
      {"window", "is_focused",
       [](const WindowState& s) { return std::string(s.focused ? "true" : "false"); }},
      {"window", "is_decorated",
       [](const WindowState& s) { return std::string(s.decorated ? "true" : "false"); }},
      {"window", "is_resizable",
       [](const WindowState& s) { return std::string(s.resizable ? "true" : "false"); }},
      {"window", "is_maximizable",
       [](const WindowState& s) { return std::string(s.maximizable ? "true" : "false"); }},
      {"window", "is_minimizable",
       [](const WindowState& s) { return std::string(s.minimizable ? "true" : "false"); }},
      {"window", "is_closable",
       [](const WindowState& s) { return std::string(s.closable ? "true" : "false"); }},
      {"window", "is_visible",
       [](const WindowState& s) { return std::string(s.visible ? "true" : "false"); }},
      {"window", "is_enabled",
       [](const WindowState& s) { return std::string(s.enabled ? "true" : "false"); }},
      {"window", "is_always_on_top",
       [](const WindowState& s) { return std::string(s.always_on_top ? "true" : "false"); }},
      {"window", "theme",
       [](const WindowState& s) { return s.theme ? json_text(*s.theme) : std::string("null"); }},
  };
  // A linear scan: the first entry whose group and command both match answers the call. When the
  // window is missing, state_for has already rejected, so the loop just returns.
  for (const auto& query : queries) {
    if (plugin != query.plugin || command != query.command) continue;
    auto state = state_for();
    if (state) call.resolve(query.get(*state));
    return;
  }
  // Reached for every command of these two groups that the table does not list.
  not_supported(plugin, command, call);
}

void run_app_command(std::string_view command, const Invoke& call, const CoreEnv& env) {
  // Each answer is a JSON string taken from the configuration or the framework version, except
  // bundle_type.
  const auto& config = env.context->config;
  if (command == "name") return call.resolve(json_text(config.product_name));
  if (command == "version") return call.resolve(json_text(config.version));
  if (command == "framework_version") return call.resolve(json_text(FRAMEWORK_VERSION));
  if (command == "identifier") return call.resolve(json_text(config.identifier));
  // The program runs as a plain executable, not from an installer bundle.
  if (command == "bundle_type") return call.resolve("null");
  not_supported("app", command, call);
}

}  // namespace

bool is_core_plugin(std::string_view plugin) {
  // Nine names, scanned in order; the match is exact and case-sensitive.
  static constexpr std::array<std::string_view, 9> core = {
      "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"};
  for (auto name : core) {
    if (name == plugin) return true;
  }
  return false;
}

void run_core_command(std::string_view plugin, std::string_view command, const Invoke& call,
                      const CoreEnv& env) {
  // Only the event, window, webview and app groups have handlers. Image, menu, path, resources and
  // tray are core plug-ins, but they fall through to not_supported.
  if (plugin == "event") return run_event_command(command, call, env);
  if (plugin == "window" || plugin == "webview")
    return run_window_command(plugin, command, call, env);
  if (plugin == "app") return run_app_command(command, call, env);
  not_supported(plugin, command, call);
}

}  // namespace velto::webview
