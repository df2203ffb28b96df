// The framework's argument reader: one value by key from the page's argument object.
#include "webview/command_args.h"

#include "json/writer.h"

#include <fmt/format.h>

namespace velto::webview {

// Names the received kind, and the value for scalars. For example, 3 read where a string is wanted
// gives "invalid type: integer `3`, expected a string". Parsed non-negative numbers are unsigned,
// so both integer kinds print the same way. Arrays and objects are named without their contents.
std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  std::string what;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      what = "null";
      break;
    case nlohmann::json::value_t::boolean:
      what = value.get<bool>() ? "boolean `true`" : "boolean `false`";
      break;
    case nlohmann::json::value_t::number_integer:
      what = fmt::format("integer `{}`", value.get<std::int64_t>());
      break;
    case nlohmann::json::value_t::number_unsigned:
      what = fmt::format("integer `{}`", value.get<std::uint64_t>());
      break;
    case nlohmann::json::value_t::number_float: {
      what = "floating point `";
      json::append_double(what, value.get<double>());
      what += '`';
      break;
    }
    case nlohmann::json::value_t::string:
      what = "string ";
      json::append_string(what, value.get_ref<const std::string&>());
      break;
    case nlohmann::json::value_t::array:
      what = "sequence";
      break;
    case nlohmann::json::value_t::object:
      what = "map";
      break;
    // Kinds not listed above, such as binary, fall here.
    default:
      what = "value";
      break;
  }
  return fmt::format("invalid type: {}, expected {}", what, expected);
}

std::string CommandArgs::rejection(std::string_view key, std::string_view detail) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, detail);
}

std::string CommandArgs::missing(std::string_view key) const {
  // The key appears twice in the text. For key "path" on command "read" this gives "invalid args
  // `path` for command `read`: command read missing required key path".
  return rejection(key, fmt::format("command {} missing required key {}", command_, key));
}

const nlohmann::json* CommandArgs::find(std::string_view key) const {
  // When args is not an object (null, an array, a scalar), every key reads as absent. Required
  // readers then report a missing key, and optional_string gives an empty result.
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

ArgResult<std::string> CommandArgs::string(std::string_view key) const {
  const nlohmann::json* v = find(key);
  if (!v) return ArgResult<std::string>::rejected(missing(key));
  if (!v->is_string())
    return ArgResult<std::string>::rejected(rejection(key, invalid_type(*v, "a string")));
  return v->get<std::string>();
}

ArgResult<std::vector<std::string>> CommandArgs::string_list(std::string_view key) const {
  using R = ArgResult<std::vector<std::string>>;
  const nlohmann::json* v = find(key);
  if (!v) return R::rejected(missing(key));
  if (!v->is_array()) return R::rejected(rejection(key, invalid_type(*v, "a sequence")));
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const auto& item : *v) {
    // The first non-string item rejects the whole list. The message names that item's kind under
    // the list's key.
    if (!item.is_string()) return R::rejected(rejection(key, invalid_type(item, "a string")));
    out.push_back(item.get<std::string>());
  }
  return out;
}

ArgResult<bool> CommandArgs::boolean(std::string_view key) const {
  const nlohmann::json* v = find(key);
  if (!v) return ArgResult<bool>::rejected(missing(key));
  if (!v->is_boolean())
    return ArgResult<bool>::rejected(rejection(key, invalid_type(*v, "a boolean")));
  return v->get<bool>();
}

ArgResult<std::int64_t> CommandArgs::integer(std::string_view key) const {
  using R = ArgResult<std::int64_t>;
  const nlohmann::json* v = find(key);
  if (!v) return R::rejected(missing(key));
  // The library reports unsigned values as integers too, so they are excluded here and checked
  // against the signed range below. A float such as 1.0 is rejected rather than truncated.
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
  if (v->is_number_unsigned() && v->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(v->get<std::uint64_t>());
  }
  // 9223372036854775808 or more is rejected as "integer `9223372036854775808`, expected i64".
  return R::rejected(rejection(key, invalid_type(*v, "i64")));
}

ArgResult<std::uint64_t> CommandArgs::unsigned_integer(std::string_view key) const {
  using R = ArgResult<std::uint64_t>;
  const nlohmann::json* v = find(key);
  if (!v) return R::rejected(missing(key));
  // A value built in code may hold a non-negative number as signed.
  if (v->is_number_unsigned() || (v->is_number_integer() && v->get<std::int64_t>() >= 0)) {
    return v->get<std::uint64_t>();
  }
  // A negative number such as -1 ends here as "invalid type: integer `-1`, expected u64".
  return R::rejected(rejection(key, invalid_type(*v, "u64")));
}

ArgResult<nlohmann::json> CommandArgs::value(std::string_view key) const {
  const nlohmann::json* v = find(key);
  if (!v) return ArgResult<nlohmann::json>::rejected(missing(key));
  // Any kind is accepted, null included; only a missing key rejects.
  return *v;
}

ArgResult<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
  using R = ArgResult<std::optional<std::string>>;
  const nlohmann::json* v = find(key);
  // A missing key and an explicit null both give an empty optional; only a value of another kind
  // is rejected.
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return R::rejected(rejection(key, invalid_type(*v, "a string")));
  return std::optional<std::string>(v->get<std::string>());
}

}  // namespace velto::webview
