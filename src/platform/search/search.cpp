// The search-path lookup: PATH entries in order, "~" as the profile folder, the platform's
// extensions, the first file or link (not a folder) wins.
#include "platform/search/search.h"

#include "platform/path_list.h"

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

// ASCII letters match in either case; every other unit only itself. Comparing the folder's
// own units means a name that is not valid text there never needs converting: it just does
// not match.
bool equal_ascii_nocase(const std::filesystem::path::string_type& a,
                        const std::filesystem::path::string_type& b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](auto unit) {
    return unit >= 'A' && unit <= 'Z' ? static_cast<decltype(unit)>(unit - 'A' + 'a') : unit;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Nothing for text that the platform cannot turn into a path, so the lookup never throws.
std::optional<std::filesystem::path> from_utf8(const std::string& text) {
  try {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The directory entry's own spelling of a name the file system matched without regard
// to case; the name itself when the folder cannot be listed.
std::filesystem::path spelling_in_folder(const std::filesystem::path& dir,
                                         const std::filesystem::path& name) {
  std::vector<std::filesystem::path> entries;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    entries.push_back(it->path().filename());
  }
  return folder_spelling(entries, name);
}

}  // namespace

std::filesystem::path folder_spelling(const std::vector<std::filesystem::path>& entries,
                                      const std::filesystem::path& name) {
  const std::filesystem::path* caseless = nullptr;
  for (const auto& entry : entries) {
    if (entry.native() == name.native()) return entry;
    if (!caseless && equal_ascii_nocase(entry.native(), name.native())) caseless = &entry;
  }
  return caseless ? *caseless : name;
}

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
  for (auto& folder : path_list_entries<char>(*env.path, env.list_separator)) {
    if (folder.front() == '~' && env.profile) folder = *env.profile + folder.substr(1);
    const auto dir = from_utf8(folder);
    // Relative entries would search the current folder.
    if (!dir || !dir->is_absolute()) continue;
    for (auto& ext : env.extensions) {
      const auto file = from_utf8(std::string(name) + ext);
      if (!file) continue;
      const std::filesystem::path candidate = *dir / *file;
      std::error_code ec;
      auto status = std::filesystem::symlink_status(candidate, ec);
      if (ec) continue;
      bool usable = status.type() == std::filesystem::file_type::regular ||
                    status.type() == std::filesystem::file_type::symlink;
      if (!usable) continue;
#ifndef _WIN32
      if (env.need_exec_bit && ::access(candidate.c_str(), X_OK) != 0) continue;
#endif
      return *dir / spelling_in_folder(*dir, *file);
    }
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> which(std::string_view name) {
  return find_on_search_path(name, current_search_env());
}

}  // namespace velto::platform
