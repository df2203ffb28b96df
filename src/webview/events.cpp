// Listener bookkeeping and event fan-out.
#include "webview/events.h"

#include "json/writer.h"

#include <algorithm>

namespace velto::webview {

std::optional<EventTarget> EventTarget::from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto kind = value.find("kind");
  // The kind must be a string, and its name is matched exactly, so "window" in lowercase is
  // refused.
  if (kind == value.end() || !kind->is_string()) return std::nullopt;
  static const std::pair<const char*, Kind> kinds[] = {
      {"Any", Kind::Any},         {"AnyLabel", Kind::AnyLabel},
      {"App", Kind::App},         {"Window", Kind::Window},
      {"Webview", Kind::Webview}, {"WebviewWindow", Kind::WebviewWindow}};
  for (const auto& [name, k] : kinds) {
    if (*kind != name) continue;
    EventTarget target{k, {}};
    // Any and App ignore a label. Every other kind needs a string "label", or the whole target is
    // refused: {"kind":"Window","label":"main"} is accepted and {"kind":"Window"} is not.
    if (k == Kind::Any || k == Kind::App) return target;
    auto label = value.find("label");
    if (label == value.end() || !label->is_string()) return std::nullopt;
    target.label = label->get<std::string>();
    return target;
  }
  return std::nullopt;
}

std::string delivery_script(std::uint64_t handler_id, std::string_view event,
                            std::uint64_t event_id, std::string_view payload_json) {
  // Handler 3, event "x", id 7 and payload {"a":1} give window.__VELTO_CALLBACKS__?.[3]?.({ event:
  // "x", id: 7, payload: {"a":1} }). Optional chaining makes the script do nothing when the table
  // or the handler is gone. The payload is pasted in verbatim, so it must be exactly one JSON
  // value.
  std::string script = "window.__VELTO_CALLBACKS__?.[";
  script += std::to_string(handler_id);
  script += "]?.({ event: ";
  json::append_string(script, event);
  script += ", id: ";
  script += std::to_string(event_id);
  script += ", payload: ";
  script += payload_json;
  script += " })";
  return script;
}

std::uint64_t EventRegistry::listen(std::string_view webview_label, std::string event,
                                    EventTarget target, std::uint64_t handler_id) {
  std::lock_guard lock(mutex_);
  // Page and native listeners take their ids from one counter that starts at 1, so no id is used
  // in both lists.
  std::uint64_t id = next_id_++;
  page_.push_back(
      {std::string(webview_label), std::move(event), std::move(target), handler_id, id});
  return id;
}

bool EventRegistry::unlisten(std::string_view webview_label, std::string_view event,
                             std::uint64_t event_id) {
  std::lock_guard lock(mutex_);
  // The web view, the event and the id must all match, so one web view cannot remove another's
  // listener by id alone. Only the first match is erased.
  auto it = std::find_if(page_.begin(), page_.end(), [&](const PageListener& l) {
    return l.webview == webview_label && l.event == event && l.event_id == event_id;
  });
  if (it == page_.end()) return false;
  page_.erase(it);
  return true;
}

void EventRegistry::forget_webview(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  std::erase_if(page_, [&](const PageListener& l) { return l.webview == webview_label; });
}

std::uint64_t EventRegistry::listen_native(std::string event, NativeListener listener) {
  std::lock_guard lock(mutex_);
  std::uint64_t id = next_id_++;
  native_.push_back({std::move(event), id, std::move(listener)});
  return id;
}

void EventRegistry::unlisten_native(std::uint64_t event_id) {
  std::lock_guard lock(mutex_);
  // An unknown id leaves the native list unchanged.
  std::erase_if(native_, [&](const Native& n) { return n.event_id == event_id; });
}

std::size_t EventRegistry::page_listener_count() const {
  std::lock_guard lock(mutex_);
  return page_.size();
}

EventRegistry::Emission EventRegistry::broadcast(std::string_view event,
                                                 const std::string& payload_json) {
  return collect(nullptr, event, payload_json);
}

EventRegistry::Emission EventRegistry::emit_to(const EventTarget& target, std::string_view event,
                                               const std::string& payload_json) {
  // A target of kind Any is handled like broadcast, so it reaches native listeners too.
  if (target.kind == EventTarget::Kind::Any) return collect(nullptr, event, payload_json);
  return collect(&target, event, payload_json);
}

EventRegistry::Emission EventRegistry::collect(const EventTarget* target, std::string_view event,
                                               const std::string& payload_json) {
  using Kind = EventTarget::Kind;
  Emission out;
  // The lock covers only the gathering. Listeners are copied into the Emission and run later by
  // the caller, without the mutex held, so they may register or remove listeners themselves.
  std::lock_guard lock(mutex_);
  // The one window holds the one web view under the same label, so every labelled target
  // kind reaches the web views of that label.
  bool to_pages = !target || target->kind != Kind::App;
  // App reaches native listeners only. Every labelled kind, AnyLabel included, reaches page
  // listeners only.
  bool to_native = !target || target->kind == Kind::App;
  if (to_pages) {
    for (const auto& l : page_) {
      if (l.event != event) continue;
      // With a target, only listeners whose web view label equals the target's label get the
      // event.
      if (target && l.webview != target->label) continue;
      out.scripts.push_back(
          {l.webview, l.event, delivery_script(l.handler_id, l.event, l.event_id, payload_json)});
    }
  }
  if (to_native) {
    for (const auto& n : native_) {
      // Each native listener gets its own event value, carrying that listener's id and the payload
      // text.
      if (n.event == event) out.native.push_back({n.listener, {n.event, n.event_id, payload_json}});
    }
  }
  return out;
}

}  // namespace velto::webview
