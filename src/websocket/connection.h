// The WebSocket layer behind a small interface: open a ws/wss URL, then a write half and a
// read half that two tasks use at once. Failure texts follow the program's table
// ("IO error: {}", "TLS error: {}", "HTTP error: 404 Not Found", "URL error: {}", ...).
#pragma once

#include "runtime/runtime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace velto::websocket {

class WriteHalf {
 public:
  virtual ~WriteHalf() = default;
  // Sends one whole text message and flushes it; a failure text on error.
  virtual runtime::Task<std::optional<std::string>> send_text(std::string text) = 0;
};

// What the read half yields next.
struct ReadItem {
  enum class Kind { text, binary, ping, pong, close, failure, end_of_stream };
  Kind kind = Kind::end_of_stream;
  std::string text;                         // text message, or the failure text
  std::optional<std::uint16_t> close_code;  // close frame
  std::string close_reason;
};

class ReadHalf {
 public:
  virtual ~ReadHalf() = default;
  // Pings are answered by the layer and reported as ping items.
  virtual runtime::Task<ReadItem> next() = 0;
};

struct OpenedConnection {
  int status = 0;      // the handshake answer's HTTP status
  std::string reason;  // its standard reason phrase or "<unknown status code>"
  std::unique_ptr<WriteHalf> write_half;
  std::unique_ptr<ReadHalf> read_half;
};

// Resolves, tries each address in turn, does TLS for wss (root store from SSL_CERT_FILE /
// SSL_CERT_DIR when either is set, else the system store; SNI and host-name check) and the
// opening handshake with exactly Host, Connection, Upgrade, Sec-WebSocket-Version and
// Sec-WebSocket-Key. Either the connection or the failure text.
runtime::Task<std::variant<OpenedConnection, std::string>> open_connection(std::string url);

// HTTP's standard reason phrase ("Switching Protocols", "Not Found", ...), or
// "<unknown status code>" for a status that has none.
std::string reason_phrase(int status);

}  // namespace velto::websocket
