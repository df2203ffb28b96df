// The VPN collection: the probes in order on the collector's own run time.
#include "collectors/vpn/mod.h"
#include "collectors/vpn/processes.h"
#include "collectors/vpn/rules.h"
#include "platform/process.h"
#include "platform/search/search.h"
#include "platform/search/text.h"

namespace velto::collectors {

// Runs collect_vpn_async through runtime::block_on and returns its result.
VpnInfo collect_vpn() { return runtime::block_on(vpn::collect_vpn_async()); }

}  // namespace velto::collectors

namespace velto::collectors::vpn {

runtime::Task<VpnInfo> collect_vpn_async() {
  VpnInfo info;
  // The probes run one after another in this order; installed is derived last, so it is true when
  // any folder exists or the agent was found on the search path.
  info.anyconnect_paths_found = find_anyconnect_paths();
  info.anyconnect_running = is_anyconnect_running();
  info.anyconnect_version = read_anyconnect_version();
  // The adapter query runs here and again inside read_vpn_routes, so PowerShell is started twice
  // for it.
  info.tun_interfaces = list_tun_interfaces();
  info.vpn_routes = read_vpn_routes();
  info.anyconnect_installed = !info.anyconnect_paths_found.empty();
  co_return info;
}

std::vector<std::string> find_anyconnect_paths() {
  std::vector<std::string> found;
  for (const auto& candidate : anyconnect_folder_candidates(
           platform::program_files(), platform::program_files_x86(), platform::path_separator())) {
    if (platform::path_exists(candidate)) found.push_back(candidate);
  }
  auto hit = platform::which("vpnagentd");
  // A search path hit whose text equals an existing folder entry is not added twice.
  add_search_path_hit(found, hit ? std::optional(platform::path_text(*hit)) : std::nullopt);
  return found;
}

bool is_anyconnect_running() {
  for (const auto& name : list_process_names()) {
    if (is_anyconnect_process(name)) return true;
  }
  return false;
}

std::optional<std::string> read_anyconnect_version() {
  for (const auto& agent : agent_candidates(
           platform::program_files(), platform::program_files_x86(), platform::path_separator())) {
    auto output = platform::run_command(agent, {"--version"});
    // A candidate whose run fails or prints only white space is passed over for the next one.
    if (!output) continue;
    auto text = platform::trim(*output);
    if (!text.empty()) return std::string(text);
  }
  return std::nullopt;
}

std::vector<std::string> list_tun_interfaces() {
  return tun_names_from_output(
      platform::run_command("powershell", {"-NoProfile", "-Command", kTunAdapterScript}));
}

std::vector<std::string> read_vpn_routes() {
  auto adapters = list_tun_interfaces();
  // Without a tunnel adapter no route listing is read, so the routes stay empty even when default
  // routes exist.
  if (adapters.empty()) return {};
  auto listing = platform::run_command("route", {"print"});
  if (!listing) return {};
  return filter_route_lines(*listing, adapters);
}

}  // namespace velto::collectors::vpn
