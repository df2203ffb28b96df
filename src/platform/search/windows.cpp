// Windows side of the environment helpers: variables read as UTF-16, PATHEXT extensions.
#include <windows.h>

#include "platform/search/search.h"
#include "platform/wide.h"

namespace velto::platform {

std::optional<std::string> env_var(const char* name) {
  std::wstring wname = to_wide(name);
  // GetEnvironmentVariableW returns 0 both for a missing variable and for an empty one, so the
  // error code is cleared first and GetLastError then tells the two apart.
  SetLastError(ERROR_SUCCESS);
  // With no buffer the result is the needed length in UTF-16 units, terminating null included.
  DWORD size = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), size);
  // Success returns the length without the null, so it is below size; a larger result means the
  // value grew between the two calls, and the variable is then reported absent.
  if (got >= size) return std::nullopt;
  value.resize(got);
  if (value.empty()) return std::string();
  // Unpaired surrogates make the value invalid Unicode.
  int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(),
                              static_cast<int>(value.size()), nullptr, 0, nullptr, nullptr);
  // With WC_ERR_INVALID_CHARS the call returns 0 on such a value, which is then reported like a
  // missing variable.
  if (n <= 0) return std::nullopt;
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), static_cast<int>(value.size()),
                      out.data(), n, nullptr, nullptr);
  return out;
}

char path_separator() { return '\\'; }

SearchEnv current_search_env() {
  SearchEnv env;
  env.path = env_var("PATH");
  env.profile = env_var("USERPROFILE");
  // An unset PATHEXT is split as an empty string.
  env.extensions = split_pathext(env_var("PATHEXT").value_or(""));
  env.list_separator = ';';
  env.need_exec_bit = false;
  return env;
}

}  // namespace velto::platform

#include "platform/search/text.h"

namespace velto::platform {

std::string to_lower(std::string_view text) {
  if (text.empty()) return std::string();
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::string(text);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  // The invariant locale keeps the lowercasing independent of the user's locale settings.
  int m = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), n, nullptr, 0, nullptr,
                        nullptr, 0);
  // If the mapping fails, the unlowered UTF-16 copy is re-encoded instead.
  if (m > 0) {
    std::wstring lower(m, L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), n, lower.data(), m, nullptr,
                  nullptr, 0);
    wide = std::move(lower);
  }
  int k = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(k, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), k,
                      nullptr, nullptr);
  return out;
}

}  // namespace velto::platform

#include "platform/text.h"

namespace velto::platform {

std::string path_text(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  // wchar_t is 16 bits on Windows, so the native string is read as UTF-16; unpaired surrogates in
  // a path become U+FFFD instead of failing.
  return utf16_to_utf8_lossy(
      std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
}

}  // namespace velto::platform
