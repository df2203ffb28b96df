// The drag events and the uri-list reading behind them.
#include "webview/drag_drop.h"

#include "json/writer.h"
#include "webview/asset_protocol.h"

#include <cctype>

namespace velto::webview {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// An empty list gives [], and each path is added as a JSON string.
std::string paths_json(const std::vector<std::string>& paths) {
  std::string out = "[";
  for (const auto& path : paths) {
    if (out.size() > 1) out += ',';
    json::append_string(out, path);
  }
  return out + "]";
}

// Builds the enter and drop payloads, such as {"paths":["/tmp/a"],"position":...}, with the
// position written by to_json.
DragEvent with_paths(const char* name, const std::vector<std::string>& paths, PhysicalPosition at) {
  return {name, "{\"paths\":" + paths_json(paths) + ",\"position\":" + to_json(at) + "}"};
}

}  // namespace

std::vector<std::string> paths_from_uri_list(std::string_view uri_list) {
  std::vector<std::string> paths;
  // Lines are split on \n and a trailing \r is removed, so CRLF lists work, and the last line
  // needs no newline.
  while (!uri_list.empty()) {
    std::size_t end = uri_list.find('\n');
    std::string_view line = uri_list.substr(0, end);
    uri_list.remove_prefix(end == std::string_view::npos ? uri_list.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines, comment lines and other schemes are skipped; the scheme test ignores case.
    if (line.empty() || line[0] == '#' || !starts_with_ignoring_case(line, "file://")) continue;
    line.remove_prefix(7);
    std::size_t slash = line.find('/');
    if (slash == std::string_view::npos) continue;
    std::string_view host = line.substr(0, slash);
    const bool local =
        host.empty() || (host.size() == 9 && starts_with_ignoring_case(host, "localhost"));
    if (!local) continue;
    paths.push_back(percent_decode(line.substr(slash)));
  }
  return paths;
}

void DragTracker::moved_to(PhysicalPosition at) {
  position_ = at;
  // A motion or a drop after a leave cancels the pending leave. This is how the leave that the
  // toolkit reports before each drop is discarded.
  leave_pending_ = false;
}

void DragTracker::finish_drop(DragStep& step, const std::vector<std::string>& paths) {
  step.events.push_back(with_paths(DRAG_DROP_EVENT, paths, position_));
  step.drop_done = true;
  reset();
}

DragStep DragTracker::motion(PhysicalPosition at) {
  moved_to(at);
  DragStep step;
  // Only the first motion of a drag asks for the paths. Motions during fetching send nothing,
  // because no enter has been sent yet.
  if (state_ == State::idle) {
    state_ = State::fetching;
    step.fetch_paths = true;
  } else if (state_ == State::inside) {
    step.events.push_back({DRAG_OVER_EVENT, "{\"position\":" + to_json(at) + "}"});
  }
  return step;
}

DragStep DragTracker::paths_arrived(std::vector<std::string> paths) {
  DragStep step;
  // Paths that arrive after a flushed leave or a finished drop are ignored.
  if (state_ != State::fetching) return step;
  step.events.push_back(with_paths(DRAG_ENTER_EVENT, paths, position_));
  // A drop that came before the paths sends enter and then drop in the same step.
  if (dropped_) {
    finish_drop(step, paths);
    return step;
  }
  state_ = State::inside;
  paths_ = std::move(paths);
  return step;
}

void DragTracker::leave() {
  if (state_ != State::idle) leave_pending_ = true;
}

DragStep DragTracker::flush_leave() {
  DragStep step;
  if (!leave_pending_) return step;
  // A leave during fetching sends no event, because no enter was sent.
  if (state_ == State::inside) step.events.push_back({DRAG_LEAVE_EVENT, "null"});
  reset();
  return step;
}

DragStep DragTracker::drop(PhysicalPosition at) {
  moved_to(at);
  DragStep step;
  if (state_ == State::inside) {
    finish_drop(step, std::vector<std::string>(std::move(paths_)));
    return step;
  }
  // The paths are not known yet: the drop waits for them.
  step.fetch_paths = state_ == State::idle;
  state_ = State::fetching;
  dropped_ = true;
  return step;
}

void DragTracker::reset() {
  state_ = State::idle;
  dropped_ = false;
  leave_pending_ = false;
  paths_.clear();
}

}  // namespace velto::webview
