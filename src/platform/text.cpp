// UTF-8 / UTF-16 conversions shared by both platform layers.
#include "platform/text.h"

#include <cstdint>

namespace velto::platform {
namespace {

// The UTF-8 bytes of U+FFFD, appended once for each invalid sequence or unpaired surrogate.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Decodes one UTF-16 scalar at units[i]; returns nothing for an unpaired surrogate.
std::optional<char32_t> next_utf16(std::u16string_view units, std::size_t& i) {
  const char16_t unit = units[i++];
  // Units outside the surrogate range D800–DFFF are scalar values on their own.
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit <= 0xDBFF && i < units.size() && units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
    const char16_t low = units[i++];
    // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
  }
  // Only the bad unit is consumed, so the unit after a lone high surrogate is decoded on the next
  // call.
  return std::nullopt;
}

}  // namespace

void append_utf8(std::string& out, char32_t code) {
  // Example: U+00E9 takes the two-byte branch and becomes 0xC3 (0xC0 | 0xE9 >> 6), then 0xA9 (0x80
  // | 0x29).
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::optional<char32_t> next_utf8(std::string_view bytes, std::size_t& i) {
  // The caller must keep i below bytes.size().
  const auto lead = static_cast<unsigned char>(bytes[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  // Expected length, the lead's payload bits and the valid range of the second byte
  // (Unicode table 3-7).
  std::size_t length = 0;
  char32_t code = 0;
  unsigned char low = 0x80, high = 0xBF;
  // C0, C1 and F5–FF never start a valid sequence, and continuation bytes 80–BF are not leads
  // either; all of them leave length at 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    // These narrowed second-byte ranges reject overlong three- and four-byte forms, surrogates (ED
    // A0–BF) and values above U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0) {
    ++i;
    return std::nullopt;
  }
  std::size_t valid = 1;
  while (valid < length && i + valid < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i + valid]);
    const auto lo = valid == 1 ? low : static_cast<unsigned char>(0x80);
    const auto hi = valid == 1 ? high : static_cast<unsigned char>(0xBF);
    // Only the second byte has a narrowed range; later bytes just need to be 80–BF.
    if (c < lo || c > hi) break;
    code = (code << 6) | (c & 0x3F);
    ++valid;
  }
  // Example: E2 82 41 stops at 41 with valid = 2, so i moves two bytes, one error is reported and
  // 41 is decoded next on its own.
  i += valid;
  if (valid != length) return std::nullopt;  // the maximal subpart counts as one error
  return code;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (!next_utf8(bytes, i)) return false;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // Only a first guess: each invalid run grows to three replacement bytes.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t start = i;
    if (next_utf8(bytes, i)) {
      // A valid sequence is copied as its original bytes rather than re-encoded.
      out.append(bytes.substr(start, i - start));
    } else {
      out += kReplacement;
    }
  }
  return out;
}

std::string utf16_to_utf8_lossy(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  std::size_t i = 0;
  while (i < units.size()) {
    if (const auto code = next_utf16(units, i)) {
      append_utf8(out, *code);
    } else {
      out += kReplacement;
    }
  }
  return out;
}

std::optional<std::string> utf16_to_utf8_strict(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  std::size_t i = 0;
  while (i < units.size()) {
    const auto code = next_utf16(units, i);
    if (!code) return std::nullopt;
    append_utf8(out, *code);
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  // After the repair every sequence is well-formed, so the decoder below checks neither
  // continuation bytes nor the end of the buffer, and a lead below E0 here can only be C2–DF.
  const std::string clean = utf8_lossy(text);
  std::u16string out;
  out.reserve(clean.size());
  std::size_t i = 0;
  while (i < clean.size()) {
    const auto lead = static_cast<unsigned char>(clean[i]);
    char32_t code;
    std::size_t length;
    if (lead < 0x80) {
      code = lead;
      length = 1;
    } else if (lead < 0xE0) {
      code = lead & 0x1F;
      length = 2;
    } else if (lead < 0xF0) {
      code = lead & 0x0F;
      length = 3;
    } else {
      code = lead & 0x07;
      length = 4;
    }
    for (std::size_t k = 1; k < length; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(clean[i + k]) & 0x3F);
    }
    i += length;
    // Example: U+1F600 minus 0x10000 is 0xF600, giving D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

}  // namespace velto::platform
