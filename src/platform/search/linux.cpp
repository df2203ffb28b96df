// Linux side of the environment helpers: variables as the process got them, the bare
// program name and the execute bit for the lookup.
#include <cctype>
#include <cstdlib>

#include "platform/search/search.h"

namespace velto::platform {
namespace {

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80           ? 1
                      : (c >> 5) == 0x6  ? 2
                      : (c >> 4) == 0xE  ? 3
                      : (c >> 3) == 0x1E ? 4
                                         : 0;
    if (len == 0 || i + len > s.size()) return false;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace

std::optional<std::string> env_var(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

char path_separator() { return '/'; }

SearchEnv current_search_env() {
  SearchEnv env;
  env.path = env_var("PATH");
  env.profile = env_var("USERPROFILE");
  env.extensions = {""};
  env.list_separator = ':';
  env.need_exec_bit = true;
  return env;
}

}  // namespace velto::platform

#include <locale.h>
#include <clocale>
#include <cwctype>

#include "platform/search/text.h"
#include "platform/text.h"

namespace velto::platform {

std::string to_lower(std::string_view text) {
  // C.UTF-8 carries the Unicode case tables whatever the process locale is.
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80           ? 1
                      : (c >> 5) == 0x6  ? 2
                      : (c >> 4) == 0xE  ? 3
                      : (c >> 3) == 0x1E ? 4
                                         : 0;
    if (len == 0 || i + len > text.size()) {
      out += text[i++];
      continue;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (utf8 != static_cast<locale_t>(0))
      cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
    else if (cp < 0x80)
      cp = static_cast<char32_t>(std::tolower(static_cast<int>(cp)));
    append_utf8(out, cp);
    i += len;
  }
  return out;
}

}  // namespace velto::platform

#include "platform/text.h"

namespace velto::platform {

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace velto::platform
