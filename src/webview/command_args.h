// Reading a command's arguments from the page's argument object, with the framework's rejection
// texts: "invalid args `{key}` for command `{command}`: {detail}", where a missing key gives the
// detail "command {command} missing required key {key}" and a wrong type a detail such as
// "invalid type: integer `5`, expected a string".
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velto::webview {

// A value read from the arguments, or the rejection text for the page.
template <class T>
class ArgResult {
 public:
  ArgResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  static ArgResult rejected(std::string text) {
    ArgResult r;
    r.state_.template emplace<1>(std::move(text));
    return r;
  }
  bool ok() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const std::string& error() const { return std::get<1>(state_); }

 private:
  ArgResult() = default;
  std::variant<T, std::string> state_;
};

class CommandArgs {
 public:
  // Keeps a reference to args: pass an object that outlives the reader.
  CommandArgs(std::string command, const nlohmann::json& args)
      : command_(std::move(command)), args_(args) {}
  CommandArgs(std::string command, nlohmann::json&& args) = delete;

  // Required values: a missing key (or an argument value that is not an object) is rejected.
  ArgResult<std::string> string(std::string_view key) const;
  ArgResult<std::vector<std::string>> string_list(std::string_view key) const;
  ArgResult<bool> boolean(std::string_view key) const;
  ArgResult<std::int64_t> integer(std::string_view key) const;
  ArgResult<std::uint64_t> unsigned_integer(std::string_view key) const;
  ArgResult<nlohmann::json> value(std::string_view key) const;  // any JSON value, null too

  // Optional values: missing or null give nothing.
  ArgResult<std::optional<std::string>> optional_string(std::string_view key) const;

  // "invalid args `{key}` for command `{command}`: {detail}"
  std::string rejection(std::string_view key, std::string_view detail) const;

 private:
  const nlohmann::json* find(std::string_view key) const;
  std::string missing(std::string_view key) const;

  std::string command_;
  const nlohmann::json& args_;
};

// "invalid type: {what value is}, expected {expected}", e.g. "invalid type: null, expected a
// string".
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

}  // namespace velto::webview
