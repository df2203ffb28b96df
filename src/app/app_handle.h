// What the session core needs of the running application. The window shell implements it
// with the web view; tests implement it with a recorder.
#pragma once

#include <string>
#include <string_view>

namespace velto::app {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Broadcasts an event to every target (each web view's listeners and every native
  // listener). The payload is compact JSON text. Returns false when the send failed.
  virtual bool emit(std::string_view event, std::string payload_json) = 0;

  // Ends the process with this exit code (the updater asks for 0).
  virtual void request_exit(int code) = 0;
};

}  // namespace velto::app
