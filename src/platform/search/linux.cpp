// Linux side of the environment helpers: variables as the process got them, the bare
// program name and the execute bit for the lookup.
#include <cctype>
#include <cstdlib>

#include "platform/search/search.h"
#include "platform/text.h"

namespace velto::platform {

std::optional<std::string> env_var(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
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
    const std::size_t start = i;
    auto cp = next_utf8(text, i);
    if (!cp) {
      out.append(text.substr(start, i - start));  // bytes that are not UTF-8 stay as they are
      continue;
    }
    if (utf8 != static_cast<locale_t>(0))
      cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(*cp), utf8));
    else if (*cp < 0x80)
      cp = static_cast<char32_t>(std::tolower(static_cast<int>(*cp)));
    append_utf8(out, *cp);
  }
  return out;
}

}  // namespace velto::platform

#include "platform/text.h"

namespace velto::platform {

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace velto::platform
