// Error texts from FormatMessageW, without the line break it ends them with.
#include "platform/os_error.h"

#include <windows.h>

#include "platform/wide.h"

namespace velto::platform {

// With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address into
// buffer, hence the pointer-to-pointer cast and the LocalFree. Language 0 lets the system choose
// the language. Trailing line breaks and spaces are trimmed, and an empty result becomes "unknown
// error".
std::string os_error_text(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length != 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  if (text.empty()) text = L"unknown error";
  return from_wide(text) + " (os error " + std::to_string(code) + ")";
}

}  // namespace velto::platform
