// The support-server connection: WsClient with its two shared flags and write half, the read
// loop that keeps the flags, the process-wide slot WS_CLIENT and the connection-status poller.
// Lock order: WS_CLIENT, then connected, then agent_connected; the write-half mutex is never
// held together with a flag lock.
#pragma once

#include "app/app_handle.h"
#include "collectors/model.h"
#include "runtime/locks.h"
#include "websocket/connection.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace velto::websocket {

struct ConnectionStatus {
  bool connected = false;
  std::optional<std::string> code;
  bool agent_connected = false;
};

// {"connected":..,"code":..,"agent_connected":..}
std::string to_json(const ConnectionStatus& status);

// "{base without trailing slashes}/api/ws/client/{code}", then every "http://" -> "ws://" and
// every "https://" -> "wss://".
std::string session_url(std::string_view server_url, std::string_view code);

using Flag = std::shared_ptr<runtime::RwLock<bool>>;
using WriteHalfSlot = std::shared_ptr<runtime::Mutex<std::unique_ptr<WriteHalf>>>;

class WsClient {
 public:
  // WsClient::new: the code copied, both flags false, no write half.
  explicit WsClient(std::string code);

  // Opens the session URL for base server_url. On success the write half is stored, connected
  // is true and the read loop runs. Never throws: every failure, a thrown one too, is the error
  // text, which begins "WebSocket connection failed: ".
  runtime::Task<std::optional<std::string>> connect(std::string server_url);

  // One "diagnostics" message with the report's server form. Error: "Not connected",
  // "Send failed: {}".
  runtime::Task<std::optional<std::string>> send_diagnostics(
      const collectors::DiagnosticReport& report) const;

  runtime::Task<ConnectionStatus> status() const;

  const std::string& code() const { return code_; }

 private:
  std::string code_;
  Flag connected_;
  Flag agent_connected_;
  WriteHalfSlot write_half_;
};

// Listens to the server until a close frame, a read failure or the end of the stream.
runtime::Task<void> read_loop(std::unique_ptr<ReadHalf> read_half, Flag connected,
                              Flag agent_connected);

using ClientSlot = std::shared_ptr<runtime::RwLock<std::optional<WsClient>>>;

// WS_CLIENT: created empty on first use.
ClientSlot ws_client();

// Every period (5 s in the program), sends "diagnostic-connection-status" with the stored
// client's status; nothing while the slot is empty. Never ends.
runtime::Task<void> connection_status_poller(
    std::shared_ptr<app::AppHandle> app, ClientSlot slot = ws_client(),
    std::chrono::milliseconds period = std::chrono::seconds(5));

}  // namespace velto::websocket
