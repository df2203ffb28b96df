// Strict Base64 decoding.
#include "updater/base64.h"

namespace velto::updater {
namespace {

// Maps one alphabet character to its 6-bit value; '=' and every other character give -1, so any
// '=' outside the last group's padding fails the decode.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  // A second '=' counts only when a first one was found; "a===" still fails once its third '='
  // reaches sextet.
  if (padding == 1 && text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::size_t pad = last ? padding : 0;
    unsigned value = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      // Padding positions count as zero bits: "TQ==" packs 19 and 16 into 0x4D0000, and pad 2
      // keeps only the top byte, 'M'.
      const int bits = j >= 4 - pad ? 0 : sextet(text[i + j]);
      if (bits < 0) return std::nullopt;
      value = (value << 6) | static_cast<unsigned>(bits);
    }
    out += static_cast<char>((value >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((value >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(value & 0xFF);
  }
  return out;
}

}  // namespace velto::updater
