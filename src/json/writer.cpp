// The compact JSON writer. Escaping: quote, backslash and the five short control escapes;
// every other control character as \u00xx in lower case; everything else as it is.
#include "json/writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace velto::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

template <class Json>
void append_tree(std::string& out, const Json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      out += "null";
      return;
    case nlohmann::json::value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      return;
    case nlohmann::json::value_t::number_integer:
      out += std::to_string(value.template get<std::int64_t>());
      return;
    case nlohmann::json::value_t::number_unsigned:
      out += std::to_string(value.template get<std::uint64_t>());
      return;
    case nlohmann::json::value_t::number_float:
      append_double(out, value.template get<double>());
      return;
    case nlohmann::json::value_t::string:
      append_string(out, value.template get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        append_tree(out, element);
      }
      out += ']';
      return;
    }
    case nlohmann::json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        append_string(out, key);
        out += ':';
        append_tree(out, member);
      }
      out += '}';
      return;
    }
    case nlohmann::json::value_t::binary:
      out += "null";
      return;
  }
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  // Characters that need an escape: controls, quote and backslash.
  static constexpr auto needs_escape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = table['\\'] = true;
    return table;
  }();

  const char* clean_start = text.data();
  const char* const end = text.data() + text.size();
  const char* first_escape = clean_start;
  while (first_escape != end && !needs_escape[static_cast<unsigned char>(*first_escape)]) {
    ++first_escape;
  }
  if (first_escape == end) {  // the common case: nothing to escape, one copy
    const std::size_t at = out.size();
    out.resize(at + text.size() + 2);
    char* target = out.data() + at;
    target[0] = '"';
    std::memcpy(target + 1, text.data(), text.size());
    target[text.size() + 1] = '"';
    return;
  }

  out += '"';
  for (const char* p = first_escape; p != end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (!needs_escape[c]) continue;
    out.append(clean_start, static_cast<std::size_t>(p - clean_start));
    clean_start = p + 1;
    switch (c) {
      case '"':
        out.append("\\\"", 2);
        break;
      case '\\':
        out.append("\\\\", 2);
        break;
      case '\b':
        out.append("\\b", 2);
        break;
      case '\t':
        out.append("\\t", 2);
        break;
      case '\n':
        out.append("\\n", 2);
        break;
      case '\f':
        out.append("\\f", 2);
        break;
      case '\r':
        out.append("\\r", 2);
        break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out.append(clean_start, static_cast<std::size_t>(end - clean_start));
  out += '"';
}

void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // Shortest round-trip digits in scientific form, e.g. "2.3746e+02".
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const auto e_pos = text.find('e');
  const int exponent = std::atoi(std::string(text.substr(e_pos + 1)).c_str());
  std::string digits;
  for (const char c : text.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }

  if (exponent >= -5 && exponent <= 15) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (digits.size() <= static_cast<std::size_t>(exponent) + 1) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(exponent) + 1);
      out += '.';
      out.append(digits, static_cast<std::size_t>(exponent) + 1);
    }
    return;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  out += std::to_string(std::abs(exponent));
}

void append_value(std::string& out, const nlohmann::json& value) { append_tree(out, value); }
void append_value(std::string& out, const nlohmann::ordered_json& value) {
  append_tree(out, value);
}

std::string write(const nlohmann::json& value) {
  std::string out;
  append_tree(out, value);
  return out;
}

std::string write(const nlohmann::ordered_json& value) {
  std::string out;
  append_tree(out, value);
  return out;
}

}  // namespace velto::json
