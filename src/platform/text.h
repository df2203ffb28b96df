// Text conversions at the platform edge: lossy UTF-8 repair and UTF-16 decoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::platform {

// The value of one hexadecimal digit, either case; -1 for any other character.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends one Unicode scalar value as UTF-8.
void append_utf8(std::string& out, char32_t code);

// Decodes the UTF-8 scalar value at bytes[i] and moves i past it. On an invalid sequence it
// returns nothing and moves i past the sequence's maximal invalid part (at least one byte).
std::optional<char32_t> next_utf8(std::string_view bytes, std::size_t& i);

// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Replaces each maximal invalid UTF-8 subsequence with U+FFFD; valid text is unchanged.
std::string utf8_lossy(std::string_view bytes);

// UTF-16 to UTF-8, each unpaired surrogate replaced with U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view units);

// UTF-16 to UTF-8; nothing when the units hold an unpaired surrogate.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view units);

// UTF-8 (assumed valid; invalid bytes become U+FFFD) to UTF-16.
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace velto::platform
