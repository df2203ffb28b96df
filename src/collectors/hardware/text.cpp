// UTF-8/UTF-16 helpers and the case mapping over the generated tables.
#include "collectors/hardware/text.h"

#include <algorithm>
#include <cstdint>

#include "collectors/hardware/unicode_case.h"
#include "platform/text.h"

namespace velto::collectors {
namespace {

// Length of the valid UTF-8 sequence at text[i] and its code point; 0 when invalid.
std::size_t decode(std::string_view text, std::size_t i, char32_t& cp) {
  // Each read is in bounds: for k = 0 the caller's loop guarantees i < size, and later offsets are
  // read only after the length check below.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char c = b(0);
  std::size_t len;
  char32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text is invalid. This check comes before any
  // continuation byte is read.
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // `min` rejects overlong forms. For example, C0 80 decodes to 0, which is below 0x80, so the
  // sequence is invalid.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

void encode(std::string& out, char32_t cp) { platform::append_utf8(out, cp); }

std::string map_case(std::string_view text, const unicode_case::CaseMapping* table,
                     std::size_t count) {
  std::string out;
  out.reserve(text.size());
  const auto* end = table + count;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    const std::size_t len = decode(text, i, cp);
    // An invalid byte is copied unchanged, and decoding resumes at the very next byte.
    if (len == 0) {
      out += text[i++];
      continue;
    }
    i += len;
    // The binary search depends on the table being sorted by `from`. A code point with no entry is
    // re-encoded unchanged.
    const auto* hit = std::lower_bound(
        table, end, cp, [](const unicode_case::CaseMapping& m, char32_t c) { return m.from < c; });
    if (hit == end || hit->from != cp) {
      encode(out, cp);
      continue;
    }
    // The zero padding is skipped, so "ß" with `to` {S, S, 0} writes "SS".
    for (char32_t to : hit->to) {
      if (to != 0) encode(out, to);
    }
  }
  return out;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    const std::size_t len = decode(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string take_chars(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  // An invalid byte counts as one character, so the loop always advances. For example, n = 4 on
  // "10DE&..." gives "10DE".
  for (std::size_t taken = 0; taken < n && i < text.size(); ++taken) {
    char32_t cp;
    const std::size_t len = decode(text, i, cp);
    i += len == 0 ? 1 : len;
  }
  return std::string(text.substr(0, i));
}

std::string utf16_to_utf8(std::u16string_view text) { return platform::utf16_to_utf8_lossy(text); }

std::string to_upper_full(std::string_view text) {
  return map_case(text, unicode_case::kUpper, unicode_case::kUpperCount);
}

std::string to_lower_full(std::string_view text) {
  return map_case(text, unicode_case::kLower, unicode_case::kLowerCount);
}

}  // namespace velto::collectors
