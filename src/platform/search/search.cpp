// The search-path lookup: PATH entries in order, "~" as the profile folder, the platform's
// extensions, the first file or link (not a folder) wins.
#include "platform/search/search.h"

#include <cctype>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace velto::platform {
namespace {

std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(sep, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string to_utf8(const std::filesystem::path& path) {
  auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path from_utf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The directory entry's own spelling of a name the file system matched without regard
// to case; the name itself when the folder cannot be listed.
std::string folder_spelling(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir.empty() ? std::filesystem::path(".") : dir, ec);
  if (ec) return name;
  std::optional<std::string> caseless;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string entry = to_utf8(it->path().filename());
    if (entry == name) return entry;
    if (!caseless && equal_ascii_nocase(entry, name)) caseless = entry;
  }
  return caseless.value_or(name);
}

}  // namespace

std::vector<std::string> split_pathext(std::string_view pathext) {
  std::vector<std::string> kept;
  for (auto& piece : split(pathext, ';')) {
    if (!piece.empty() && piece.front() == '.') kept.push_back(piece);
  }
  return kept;
}

std::optional<std::filesystem::path> find_on_search_path(std::string_view name,
                                                         const SearchEnv& env) {
  if (!env.path) return std::nullopt;
  for (auto& entry : split(*env.path, env.list_separator)) {
    std::string folder = entry;
    if (!folder.empty() && folder.front() == '~' && env.profile) {
      folder = *env.profile + folder.substr(1);
    }
    std::filesystem::path dir = from_utf8(folder);
    for (auto& ext : env.extensions) {
      std::string file = std::string(name) + ext;
      std::filesystem::path candidate = dir / from_utf8(file);
      std::error_code ec;
      auto status = std::filesystem::symlink_status(candidate, ec);
      if (ec) continue;
      bool usable = status.type() == std::filesystem::file_type::regular ||
                    status.type() == std::filesystem::file_type::symlink;
      if (!usable) continue;
#ifndef _WIN32
      if (env.need_exec_bit && ::access(candidate.c_str(), X_OK) != 0) continue;
#endif
      return dir / from_utf8(folder_spelling(dir, file));
    }
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> which(std::string_view name) {
  return find_on_search_path(name, current_search_env());
}

}  // namespace velto::platform
