// The compact JSON writer. Escaping: quote, backslash and the five short control escapes;
// every other control character as \u00xx in lower case; everything else as it is, except
// bytes that are not UTF-8, which become U+FFFD.
#include "json/writer.h"

#include "platform/text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace velto::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Only receives bytes the table in append_string marks as escape: 0x00-0x1F, quote and backslash.
// The default branch therefore sees control characters only. DEL (0x7F) never arrives here and is
// written as it is.
void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out.append("\\\"", 2);
      return;
    case '\\':
      out.append("\\\\", 2);
      return;
    case '\b':
      out.append("\\b", 2);
      return;
    case '\t':
      out.append("\\t", 2);
      return;
    case '\n':
      out.append("\\n", 2);
      return;
    case '\f':
      out.append("\\f", 2);
      return;
    case '\r':
      out.append("\\r", 2);
      return;
    default: {
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escape, sizeof escape);
    }
  }
}

// Serves both nlohmann::json and ordered_json. It recurses once per array or object level, so
// stack use grows with the tree's nesting. Discarded and binary values are both written as null.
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
      // items() walks the container's own order: sorted keys for nlohmann::json, insertion order
      // for ordered_json.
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
  // What a byte asks for: nothing (plain ASCII), an escape, or a look at its UTF-8 sequence.
  enum : unsigned char { plain, escape, multibyte };
  // Built once at compile time. It marks 0x00-0x1F, quote and backslash as escape, and 0x80-0xFF
  // as the start of a sequence to validate. Everything else, 0x7F included, is plain.
  static constexpr auto kind_of = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = escape;
    table['"'] = table['\\'] = escape;
    for (int c = 0x80; c < 0x100; ++c) table[c] = multibyte;
    return table;
  }();

  out += '"';
  const char* const data = text.data();
  // Plain bytes are not copied one by one. The pending run from copied to the current byte is
  // appended in one piece when an escape, a bad sequence or the end is reached.
  std::size_t copied = 0;  // text before this is already in out
  std::size_t i = 0;
  const std::size_t size = text.size();
  for (;;) {
    while (i < size && kind_of[static_cast<unsigned char>(data[i])] == plain) ++i;
    if (i == size) break;
    const auto c = static_cast<unsigned char>(data[i]);
    const unsigned char kind = kind_of[c];
    const std::size_t at = i;
    if (kind == multibyte) {
      // JSON text is UTF-8: a byte sequence that is not becomes U+FFFD.
      if (platform::next_utf8(text, i)) continue;
      out.append(data + copied, at - copied);
      out.append(kReplacement);
      copied = i;
      continue;
    }
    out.append(data + copied, at - copied);
    // Moving copied past the escaped byte keeps it from also being copied raw with the next run.
    copied = ++i;
    append_escape(out, c);
  }
  // Flushes the last plain run; an empty text gives "\"\"".
  out.append(data + copied, size - copied);
  out += '"';
}

void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Zero is handled apart to keep its sign: negative zero gives "-0.0".
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // Shortest round-trip digits in scientific form, e.g. "2.3746e+02".
  char buffer[64];
  // to_chars without a precision gives the shortest digits that read back to the same double. The
  // sign, a 17-digit mantissa and the exponent fit easily in 64 bytes.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  // Example: 237.46 gives "2.3746e+02", so exponent is 2 and digits is "23746".
  const auto e_pos = text.find('e');
  const int exponent = std::atoi(std::string(text.substr(e_pos + 1)).c_str());
  std::string digits;
  for (const char c : text.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }

  // For 237.46, five digits exceed exponent+1 = 3, giving "237" "." "46". For 512 ("5.12e+02"),
  // three digits fit, giving "512.0". For 1.2e-4, exponent -4 gives "0." plus three zeros plus
  // "12", which is "0.00012".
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
  // Outside -5..15 the exponent loses to_chars's leading zeros, so 1.5e-07 becomes "1.5e-7" and
  // 1e16 becomes "1e+16".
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
