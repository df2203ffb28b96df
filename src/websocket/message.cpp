// Writing and strictly reading WsMessage. A SAX pass checks what nlohmann's tree cannot show
// (a repeated key, the depth); the tree then gives the values.
#include "websocket/message.h"

#include "json/nesting.h"
#include "json/writer.h"

#include <array>
#include <vector>

namespace velto::websocket {

namespace {

// Order matters: a key's index here is the case read_field uses, the slot seen_ marks, and the
// element's position in the array form. So index 0 is "type", and index 4 falls to read_field's
// default.
constexpr std::array<std::string_view, 5> kFields = {"type", "data", "action", "client_connected",
                                                     "agent_connected"};

// Rejects nesting deeper than the limit and a repeated field key in the top-level object.
class StructureCheck : public json::NestingCheck {
 public:
  // Called for each key during the check pass. Only keys at depth 1 are counted, so a repeated key
  // inside data's own objects passes. Keys other than the five match nothing and pass too.
  bool key(string_t& key) override {
    if (depth() != 1) return true;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      if (key == kFields[i]) {
        // A second "action" at the top level returns false here, and the whole message is refused.
        if (seen_[i]) return false;
        seen_[i] = true;
      }
    }
    return true;
  }

 private:
  // One flag per kFields entry, all false at the start; read_message makes a fresh StructureCheck
  // for each read.
  std::array<bool, 5> seen_{};
};

// null means absent; otherwise the value must have the expected kind.
bool read_optional_string(const nlohmann::json& v, std::optional<std::string>& out) {
  // For example, "action":null leaves action unset rather than refusing the message.
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool read_optional_bool(const nlohmann::json& v, std::optional<bool>& out) {
  if (v.is_null()) return true;
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

// Index follows kFields. "type" must be a string, and null is refused too. A null data stays
// absent, while any other JSON value, false or 0 included, is kept.
bool read_field(std::size_t index, const nlohmann::json& v, WsMessage& m) {
  switch (index) {
    case 0:
      if (!v.is_string()) return false;
      m.type = v.get<std::string>();
      return true;
    case 1:
      if (!v.is_null()) m.data = v;
      return true;
    case 2:
      return read_optional_string(v, m.action);
    case 3:
      return read_optional_bool(v, m.client_connected);
    default:
      return read_optional_bool(v, m.agent_connected);
  }
}

}  // namespace

// Only type is always written, and it comes first. The rest follow in kFields order and only when
// set, so a message with only type set gives an object with the single key "type".
std::string write_message(const WsMessage& message) {
  std::string out = "{\"type\":";
  json::append_string(out, message.type);
  if (message.data) {
    out += ",\"data\":";
    json::append_value(out, *message.data);
  }
  if (message.action) {
    out += ",\"action\":";
    json::append_string(out, *message.action);
  }
  if (message.client_connected) {
    out += *message.client_connected ? ",\"client_connected\":true" : ",\"client_connected\":false";
  }
  if (message.agent_connected) {
    out += *message.agent_connected ? ",\"agent_connected\":true" : ",\"agent_connected\":false";
  }
  out += '}';
  return out;
}

std::optional<WsMessage> read_message(std::string_view text) {
  StructureCheck check;
  if (!json::passes(text, check)) return std::nullopt;
  // With exceptions turned off, a parse error gives a discarded value instead of a throw.
  const nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;

  WsMessage message;
  if (value.is_object()) {
    // In object form "type" must be present; the other four may be missing.
    auto type = value.find("type");
    if (type == value.end()) return std::nullopt;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      auto it = value.find(kFields[i]);
      if (it != value.end() && !read_field(i, *it, message)) return std::nullopt;
    }
    return message;
  }
  // Array form is exactly five elements, read by position. So ["ping", null, null, true, null]
  // sets type "ping" and client_connected true, while four or six elements are refused.
  if (value.is_array() && value.size() == kFields.size()) {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      if (!read_field(i, value[i], message)) return std::nullopt;
    }
    return message;
  }
  // Any other top-level value, such as a bare string or a number, is invalid.
  return std::nullopt;
}

}  // namespace velto::websocket
