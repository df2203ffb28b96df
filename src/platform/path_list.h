// PATH-like lists as the program lookups read them: the entries in order, double quotes
// around an entry removed, empty entries dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

template <class Char>
std::vector<std::basic_string<Char>> path_list_entries(std::basic_string_view<Char> list,
                                                       Char separator) {
  std::vector<std::basic_string<Char>> entries;
  while (true) {
    const auto end = list.find(separator);
    auto entry = list.substr(0, end);
    if (entry.size() >= 2 && entry.front() == Char('"') && entry.back() == Char('"')) {
      entry = entry.substr(1, entry.size() - 2);
    }
    if (!entry.empty()) entries.emplace_back(entry);
    if (end == std::basic_string_view<Char>::npos) break;
    list.remove_prefix(end + 1);
  }
  return entries;
}

}  // namespace velto::platform
