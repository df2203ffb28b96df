// WsClient, read_loop, WS_CLIENT and the connection-status poller.
#include "websocket/client.h"

#include "collectors/json.h"
#include "json/writer.h"
#include "log/debug_text.h"
#include "log/log.h"
#include "websocket/message.h"

#include <boost/asio/steady_timer.hpp>

namespace velto::websocket {

namespace {

// The same target text as the connection layer's, so both files log under one name.
constexpr const char* kTarget = "velto_diagnostic_lib::websocket";

// Resumes the search after each inserted text, so a replacement that itself contains from is not
// replaced again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

// A log form for the close: "None" without a code, else e.g. Some(CloseFrame { code: 1000, reason:
// "bye" }), the reason quoted by debug_quote.
std::string render_close(const ReadItem& item) {
  if (!item.close_code) return "None";
  std::string out = "Some(CloseFrame { code: " + std::to_string(*item.close_code) + ", reason: ";
  out += log::debug_quote(item.close_reason);
  out += " })";
  return out;
}

const char* render_flag(const std::optional<bool>& flag) {
  if (!flag) return "None";
  return *flag ? "Some(true)" : "Some(false)";
}

}  // namespace

// Only the code goes through append_string for escaping; the booleans are literal text. A client
// with code "AB12" that is connected without an agent gives
// {"connected":true,"code":"AB12","agent_connected":false}; no code gives "code":null.
std::string to_json(const ConnectionStatus& status) {
  std::string out =
      status.connected ? "{\"connected\":true,\"code\":" : "{\"connected\":false,\"code\":";
  if (status.code) {
    json::append_string(out, *status.code);
  } else {
    out += "null";
  }
  out += status.agent_connected ? ",\"agent_connected\":true}" : ",\"agent_connected\":false}";
  return out;
}

std::string session_url(std::string_view server_url, std::string_view code) {
  while (!server_url.empty() && server_url.back() == '/') server_url.remove_suffix(1);
  std::string url = std::string(server_url) + "/api/ws/client/" + std::string(code);
  replace_all(url, "http://", "ws://");
  replace_all(url, "https://", "wss://");
  return url;
}

// The flags and the write-half slot are shared pointers so the spawned read loop holds its own
// references to the flags.
WsClient::WsClient(std::string code)
    : code_(std::move(code)),
      connected_(std::make_shared<runtime::RwLock<bool>>(false)),
      agent_connected_(std::make_shared<runtime::RwLock<bool>>(false)),
      write_half_(std::make_shared<runtime::Mutex<std::unique_ptr<WriteHalf>>>()) {}

runtime::Task<std::optional<std::string>> WsClient::connect(std::string server_url) {
  auto& logger = log::get(kTarget);
  std::string failure;
  // Whatever the layer throws (a failed allocation, a set-up it did not turn into a failure
  // text) is a failed connect too: the session flow must get its offline path, not lose its task.
  try {
    // Built inside the try, so a throw from building or logging the URL also ends as a failure
    // text.
    const std::string url = session_url(server_url, code_);
    logger.info("ws: connecting to {}", url);

    // The variant holds a string exactly when the layer failed.
    auto opened = co_await open_connection(url);
    if (auto* text = std::get_if<std::string>(&opened)) {
      failure = std::move(*text);
    } else {
      auto& connection = std::get<OpenedConnection>(opened);
      logger.info("ws: connected, response status={} {}", connection.status, connection.reason);
      {
        // Each guard lives in its own block, so the write-half mutex is released before the flag
        // lock is taken, keeping the header's lock rule.
        auto write_half = co_await write_half_->lock();
        *write_half = std::move(connection.write_half);
      }
      {
        // Set true before the read loop is spawned, so a close the loop reads at once sets it
        // false afterwards rather than being overwritten by this true.
        auto connected = co_await connected_->write();
        *connected = true;
      }
      // The loop receives the read half and copies of the two flag pointers, not this object.
      runtime::spawn(read_loop(std::move(connection.read_half), connected_, agent_connected_));
      co_return std::nullopt;
    }
  } catch (const std::exception& e) {
    // A thrown failure gets the "IO error: " prefix of the layer's own texts.
    failure = std::string("IO error: ") + e.what();
  } catch (...) {
    failure = "IO error: unknown failure";
  }
  // Reached by both a failure text from the layer and a caught exception; success returned above.
  logger.error("ws: connection failed: {}", failure);
  co_return "WebSocket connection failed: " + failure;
}

runtime::Task<std::optional<std::string>> WsClient::send_diagnostics(
    const collectors::DiagnosticReport& report) const {
  auto& logger = log::get(kTarget);
  WsMessage message;
  message.type = "diagnostics";
  message.data = collectors::report_to_value(report);
  // Serialised before the lock is taken, so the mutex is held only for the check and the send.
  std::string text = write_message(message);
  logger.info("ws: sending diagnostics ({} bytes)", text.size());

  // Held across the whole send, so concurrent sends go out one after the other; an empty slot
  // means no connect has succeeded.
  auto write_half = co_await write_half_->lock();
  if (!*write_half) {
    logger.error("ws: not connected, cannot send");
    co_return "Not connected";
  }
  if (auto failure = co_await (*write_half)->send_text(std::move(text))) {
    logger.error("ws: send failed: {}", *failure);
    co_return "Send failed: " + *failure;
  }
  logger.info("ws: diagnostics sent");
  co_return std::nullopt;
}

runtime::Task<ConnectionStatus> WsClient::status() const {
  ConnectionStatus status;
  // The connected guard stays held while agent_connected is read, in the header's lock order; the
  // code is always filled from code_.
  auto connected = co_await connected_->read();
  status.connected = *connected;
  status.code = code_;
  {
    auto agent = co_await agent_connected_->read();
    status.agent_connected = *agent;
  }
  co_return status;
}

runtime::Task<void> read_loop(std::unique_ptr<ReadHalf> read_half, Flag connected,
                              Flag agent_connected) {
  auto& logger = log::get(kTarget);
  logger.info("ws: read loop started");
  for (bool running = true; running;) {
    ReadItem item = co_await read_half->next();
    switch (item.kind) {
      case ReadItem::Kind::text: {
        logger.debug("ws: received text: {}", item.text);
        auto message = read_message(item.text);
        // Unparsable text and any message type but "status" are ignored without leaving the loop.
        if (!message || message->type != "status") break;
        logger.info("ws: status update - agent_connected={}",
                    render_flag(message->agent_connected));
        // A status message without agent_connected leaves the flag as it was.
        if (message->agent_connected) {
          auto flag = co_await agent_connected->write();
          *flag = *message->agent_connected;
        }
        break;
      }
      // The layer has already answered the ping; this only logs it.
      case ReadItem::Kind::ping:
        logger.debug("ws: ping received");
        break;
      case ReadItem::Kind::binary:
      case ReadItem::Kind::pong:
        break;
      // A close frame marks the client disconnected and ends the loop.
      case ReadItem::Kind::close: {
        logger.info("ws: close received: {}", render_close(item));
        auto flag = co_await connected->write();
        *flag = false;
        running = false;
        break;
      }
      case ReadItem::Kind::failure: {
        logger.error("ws: read error: {}", item.text);
        auto flag = co_await connected->write();
        *flag = false;
        running = false;
        break;
      }
      // Ends the loop without touching either flag.
      case ReadItem::Kind::end_of_stream:
        running = false;
        break;
    }
  }
  logger.info("ws: read loop ended");
}

ClientSlot ws_client() {
  // Allocated once, on the first call, and never deleted, so the slot survives static destruction;
  // every call returns a copy of the same shared pointer.
  static ClientSlot* slot =
      new ClientSlot(std::make_shared<runtime::RwLock<std::optional<WsClient>>>());
  return *slot;
}

runtime::Task<void> connection_status_poller(std::shared_ptr<app::AppHandle> app, ClientSlot slot,
                                             std::chrono::milliseconds period) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  for (;;) {
    timer.expires_after(period);
    co_await timer.async_wait(boost::asio::use_awaitable);
    // The slot's read lock is held while status() takes connected and then agent_connected, in the
    // header's lock order.
    auto guard = co_await slot->read();
    if (guard->has_value()) {
      // Emitted only while a client is stored; an empty slot skips this tick.
      const ConnectionStatus status = co_await (*guard)->status();
      app->emit("diagnostic-connection-status", to_json(status));
    }
  }
}

}  // namespace velto::websocket
