// Lossy UTF-8 decoding of program output.
#include "app/os/os.h"

namespace velto::app::os {

std::string utf8_lossy(const std::string& in) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t len = 0;
    // The narrowed second-byte ranges reject overlong forms (E0 80..9F), surrogates (ED A0..BF)
    // and values past U+10FFFF (F4 90..BF).
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    // Bytes 80..C1 and F5..FF cannot start a sequence, so each becomes its own replacement.
    if (len == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // Take the longest valid prefix; a broken sequence is replaced once, as a whole.
    std::size_t j = 1;
    while (j < len && i + j < n) {
      const unsigned char b = s[i + j];
      const unsigned char min = j == 1 ? lo : 0x80;
      const unsigned char max = j == 1 ? hi : 0xBF;
      if (b < min || b > max) break;
      ++j;
    }
    if (j == len) {
      out.append(in, i, len);
    } else {
      out += kReplacement;
    }
    // i advances by the length of the valid prefix: E2 80 41 gives one replacement for E2 80, and
    // then 41 is decoded as A.
    i += j;
  }
  return out;
}

}  // namespace velto::app::os
