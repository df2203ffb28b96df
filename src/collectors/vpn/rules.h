// The VPN collector's decisions as pure functions: candidate paths, process names, line rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::collectors::vpn {

inline constexpr const char* kTunAdapterScript =
    "Get-NetAdapter | Where-Object { $_.InterfaceDescription -like '*TAP*' -or "
    "$_.InterfaceDescription -like '*TUN*' -or $_.InterfaceDescription -like '*Cisco*' -or "
    "$_.InterfaceDescription -like '*VPN*' } | Select-Object -ExpandProperty Name";

// Joins a base folder and path parts with the platform's separator.
std::string join_path(std::string_view base, const std::vector<std::string_view>& parts, char sep);

// The four install folders in probe order.
std::vector<std::string> anyconnect_folder_candidates(const std::string& pf,
                                                      const std::string& pf86, char sep);
// The three agent executables in probe order (no Secure Client under PF86).
std::vector<std::string> agent_candidates(const std::string& pf, const std::string& pf86, char sep);

// Adds the agent found on the search path unless the same text is already listed.
void add_search_path_hit(std::vector<std::string>& paths, const std::optional<std::string>& hit);

// "vpnagentd.exe" exactly, or a name containing "vpnui" or "aciseagent"; case-sensitive.
bool is_anyconnect_process(std::string_view name);

// Pieces of a text split at "\n".
class LineIterator {
 public:
  explicit LineIterator(std::string_view text) : rest_(text) {}
  std::optional<std::string_view> next_piece();

 private:
  std::string_view rest_;
  bool done_ = false;
};

// The next piece that is not empty after trimming, trimmed; nothing at the end.
std::optional<std::string> next_nonempty_line(LineIterator& lines);

// Every non-blank line of PowerShell's name listing, trimmed, in order.
std::vector<std::string> tun_names_from_output(const std::optional<std::string>& output);

// Kept lines of "route print", trimmed: default routes, the header, lines naming an adapter.
std::vector<std::string> filter_route_lines(std::string_view listing,
                                            const std::vector<std::string>& adapters);

}  // namespace velto::collectors::vpn
