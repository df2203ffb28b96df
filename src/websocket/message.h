// WsMessage, one text message of the support-server protocol, and its strict reader.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace velto::websocket {

struct WsMessage {
  std::string type;
  std::optional<nlohmann::json> data;
  std::optional<std::string> action;
  std::optional<bool> client_connected;
  std::optional<bool> agent_connected;
};

// Compact JSON object, keys in field order, absent fields left out.
std::string write_message(const WsMessage& message);

// Reads an object (the five keys; others skipped; null = absent; a repeated one of the five or
// a wrong type is invalid) or an array of exactly five elements in field order. Trailing text
// or nesting over 128 levels is invalid. Invalid gives nothing.
std::optional<WsMessage> read_message(std::string_view text);

}  // namespace velto::websocket
