// File drags over the window, as the framework's events for listeners. The toolkit's view of
// one drag goes in, the events to send come out; the page itself never gets the drop.
//
//   "velto://drag-enter"  {"paths":[...],"position":{"x":..,"y":..}}
//   "velto://drag-over"   {"position":{"x":..,"y":..}}
//   "velto://drag-drop"   {"paths":[...],"position":{"x":..,"y":..}}
//   "velto://drag-leave"  null
//
// Positions are physical pixels within the web view; paths are the local files dragged.
#pragma once

#include "webview/window_state.h"

#include <string>
#include <string_view>
#include <vector>

namespace velto::webview {

inline constexpr const char* DRAG_ENTER_EVENT = "velto://drag-enter";
inline constexpr const char* DRAG_OVER_EVENT = "velto://drag-over";
inline constexpr const char* DRAG_DROP_EVENT = "velto://drag-drop";
inline constexpr const char* DRAG_LEAVE_EVENT = "velto://drag-leave";

struct DragEvent {
  std::string name;
  std::string payload_json;
};

// What to do after one toolkit signal.
struct DragStep {
  std::vector<DragEvent> events;  // to send, in order
  bool fetch_paths = false;       // ask the drag source for its paths now
  bool drop_done = false;         // the drop is handled; tell the source
};

// The local paths of a text/uri-list: file URIs of this machine, decoded; comments, other
// schemes and other hosts' files are left out.
std::vector<std::string> paths_from_uri_list(std::string_view uri_list);

class DragTracker {
 public:
  DragStep motion(PhysicalPosition at);
  // The drag source's paths, asked for by an earlier step.
  DragStep paths_arrived(std::vector<std::string> paths);
  // The toolkit reports a leave just before every drop too, so a leave only counts once
  // flush_leave finds no drop came after it.
  void leave();
  DragStep flush_leave();
  DragStep drop(PhysicalPosition at);

 private:
  enum class State { idle, fetching, inside };
  void moved_to(PhysicalPosition at);
  void finish_drop(DragStep& step, const std::vector<std::string>& paths);
  void reset();

  State state_ = State::idle;
  bool dropped_ = false;
  bool leave_pending_ = false;
  PhysicalPosition position_;
  std::vector<std::string> paths_;
};

}  // namespace velto::webview
