// Parsing of mountinfo lines and disk label names (pure, so both are tested on every target).
#include "collectors/hardware/mountinfo.h"

#include "platform/text.h"

#include <vector>

namespace velto::collectors {
namespace {

// Splits on the space character only. Runs of spaces yield no empty fields, and tabs stay inside a
// field. For example, " a  b" gives {"a", "b"}.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }

std::string unescape_octal(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // An escape needs exactly three octal digits after the backslash. "\040" becomes
    // (0<<6)|(4<<3)|0 = 32, a space. A backslash followed by anything shorter or non-octal is
    // copied as it is.
    if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) &&
        is_octal(field[i + 2]) && is_octal(field[i + 3])) {
      out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                               (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

}  // namespace

std::optional<MountEntry> parse_mountinfo_line(std::string_view line) {
  const auto fields = fields_of(line);
  // Ten fields is the fewest a line can have: six before the separator, the separator itself, and
  // three after it.
  if (fields.size() < 10) return std::nullopt;
  // Optional fields can only begin at index 6, so the search for the lone "-" separator starts
  // there.
  std::size_t dash = 6;
  while (dash < fields.size() && fields[dash] != "-") ++dash;
  // Both the type and the source must follow the separator, or the line is rejected.
  if (dash + 2 >= fields.size()) return std::nullopt;
  return MountEntry{unescape_octal(fields[3]), unescape_octal(fields[4]),
                    unescape_octal(fields[dash + 1]), unescape_octal(fields[dash + 2])};
}

std::string unescape_label(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // "\x41" becomes 4*16 + 1 = 65, which is 'A'. An escape with fewer than two hex digits is
    // copied byte by byte.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
        platform::hex_digit_value(name[i + 2]) >= 0 &&
        platform::hex_digit_value(name[i + 3]) >= 0) {
      out += static_cast<char>(platform::hex_digit_value(name[i + 2]) * 16 +
                               platform::hex_digit_value(name[i + 3]));
      i += 3;
      continue;
    }
    out += name[i];
  }
  return out;
}

}  // namespace velto::collectors
