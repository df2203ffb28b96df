// The event registry: page listeners per web view and native listeners. Emitting builds the
// deliveries; the backend runs them on the main thread. Thread-safe.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::webview {

// Where an event goes: everything, the application's native side only, or targets by label.
struct EventTarget {
  enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
  Kind kind = Kind::Any;
  std::string label;

  // {"kind":"Any"} or {"kind":"Window","label":"main"}; nothing for anything else.
  static std::optional<EventTarget> from_json(const nlohmann::json& value);
};

struct NativeEvent {
  std::string name;
  std::uint64_t id;
  std::string payload_json;
};
using NativeListener = std::function<void(const NativeEvent&)>;

// One script to run in one web view.
struct Delivery {
  std::string webview_label;
  std::string event;
  std::string script;
};

class EventRegistry {
 public:
  // A page listener; returns the listener's event id.
  std::uint64_t listen(std::string_view webview_label, std::string event, EventTarget target,
                       std::uint64_t handler_id);
  // Removes the page listener with this id; false when there was none.
  bool unlisten(std::string_view webview_label, std::string_view event, std::uint64_t event_id);
  // Drops every listener of a web view (its page was replaced).
  void forget_webview(std::string_view webview_label);

  std::uint64_t listen_native(std::string event, NativeListener listener);
  void unlisten_native(std::uint64_t event_id);

  struct Emission {
    std::vector<Delivery> scripts;
    std::vector<std::pair<NativeListener, NativeEvent>> native;
  };
  // Every listener registered for the name, page and native alike.
  Emission broadcast(std::string_view event, const std::string& payload_json);
  // Only the listeners that the target reaches.
  Emission emit_to(const EventTarget& target, std::string_view event,
                   const std::string& payload_json);

  std::size_t page_listener_count() const;

 private:
  struct PageListener {
    std::string webview;
    std::string event;
    EventTarget target;
    std::uint64_t handler_id;
    std::uint64_t event_id;
  };
  struct Native {
    std::string event;
    std::uint64_t event_id;
    NativeListener listener;
  };
  Emission collect(const EventTarget* target, std::string_view event,
                   const std::string& payload_json);

  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::vector<PageListener> page_;
  std::vector<Native> native_;
};

// The script that calls one page handler:
// window.__VELTO_CALLBACKS__?.[H]?.({ event: NAME, id: ID, payload: PAYLOAD })
std::string delivery_script(std::uint64_t handler_id, std::string_view event,
                            std::uint64_t event_id, std::string_view payload_json);

}  // namespace velto::webview
