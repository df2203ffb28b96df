// VPN probe rules that do not touch the system, shared by both targets.
#include "collectors/vpn/rules.h"

#include <algorithm>

#include "platform/search/text.h"

namespace velto::collectors::vpn {

// The separator goes before each part, never after the last: base "/opt" with parts {"Cisco", "X"}
// and '/' gives "/opt/Cisco/X".
std::string join_path(std::string_view base, const std::vector<std::string_view>& parts, char sep) {
  std::string path(base);
  for (auto part : parts) {
    path += sep;
    path += part;
  }
  return path;
}

namespace {
constexpr std::string_view kAnyConnect = "Cisco AnyConnect Secure Mobility Client";
constexpr std::string_view kSecureClient = "Cisco Secure Client";
}  // namespace

// Order is AnyConnect then Secure Client under pf, then both under pf86; find_anyconnect_paths
// keeps this order.
std::vector<std::string> anyconnect_folder_candidates(const std::string& pf,
                                                      const std::string& pf86, char sep) {
  return {join_path(pf, {"Cisco", kAnyConnect}, sep), join_path(pf, {"Cisco", kSecureClient}, sep),
          join_path(pf86, {"Cisco", kAnyConnect}, sep),
          join_path(pf86, {"Cisco", kSecureClient}, sep)};
}

std::vector<std::string> agent_candidates(const std::string& pf, const std::string& pf86,
                                          char sep) {
  return {join_path(pf, {"Cisco", kAnyConnect, "vpnagentd.exe"}, sep),
          join_path(pf, {"Cisco", kSecureClient, "vpnagentd.exe"}, sep),
          join_path(pf86, {"Cisco", kAnyConnect, "vpnagentd.exe"}, sep)};
}

// Comparison is by exact text, so the same folder written with other case or separators is added
// again.
void add_search_path_hit(std::vector<std::string>& paths, const std::optional<std::string>& hit) {
  if (!hit) return;
  if (std::find(paths.begin(), paths.end(), *hit) == paths.end()) paths.push_back(*hit);
}

// The agent name must match whole text while the others match as substrings, so "vpnui.exe" and
// "aciseagent.exe" match and "VPNAGENTD.EXE" does not.
bool is_anyconnect_process(std::string_view name) {
  return name == "vpnagentd.exe" || name.find("vpnui") != std::string_view::npos ||
         name.find("aciseagent") != std::string_view::npos;
}

// The last piece is returned even when empty: "a\n" yields "a" then "", and empty text yields one
// empty piece; done_ makes every later call return nothing.
std::optional<std::string_view> LineIterator::next_piece() {
  if (done_) return std::nullopt;
  std::size_t end = rest_.find('\n');
  if (end == std::string_view::npos) {
    done_ = true;
    return rest_;
  }
  std::string_view piece = rest_.substr(0, end);
  rest_.remove_prefix(end + 1);
  return piece;
}

std::optional<std::string> next_nonempty_line(LineIterator& lines) {
  while (auto piece = lines.next_piece()) {
    auto line = platform::trim(*piece);
    if (!line.empty()) return std::string(line);
  }
  return std::nullopt;
}

std::vector<std::string> tun_names_from_output(const std::optional<std::string>& output) {
  std::vector<std::string> names;
  // A failed command gives no names; blank lines are dropped rather than kept as empty names.
  if (!output) return names;
  LineIterator lines(*output);
  while (auto name = next_nonempty_line(lines)) names.push_back(std::move(*name));
  return names;
}

std::vector<std::string> filter_route_lines(std::string_view listing,
                                            const std::vector<std::string>& adapters) {
  std::vector<std::string> kept;
  LineIterator lines(listing);
  while (auto piece = lines.next_piece()) {
    std::string_view raw = *piece;
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    auto line = platform::trim(raw);
    if (line.empty()) continue;
    bool keep = line.starts_with("0.0.0.0") ||
                line.find("Network Destination") != std::string_view::npos ||
                std::any_of(adapters.begin(), adapters.end(), [&](const std::string& name) {
                  return line.find(name) != std::string_view::npos;
                });
    if (keep) kept.emplace_back(line);
  }
  return kept;
}

}  // namespace velto::collectors::vpn
