// UTF-8 to and from the UTF-16 text of the Windows API (wchar_t is 16 bits there).
#pragma once

#ifndef _WIN32
#error "wide.h is for the Windows target"
#endif

#include "platform/text.h"

#include <string>
#include <string_view>

namespace velto::platform {

// Invalid UTF-8 becomes U+FFFD.
inline std::wstring to_wide(std::string_view utf8) {
  const std::u16string units = utf8_to_utf16(utf8);
  return std::wstring(units.begin(), units.end());
}

// Unpaired surrogates become U+FFFD.
inline std::string from_wide(std::wstring_view text) {
  return utf16_to_utf8_lossy(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

}  // namespace velto::platform
