// The vpn collector: fills the report's "vpn" section (the Cisco VPN clients and VPN routes).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "collectors/model.h"
#include "runtime/runtime.h"

namespace velto::collectors {

// Thread body of the collection run (the run logs the start line before calling it).
VpnInfo collect_vpn();

}  // namespace velto::collectors

namespace velto::collectors::vpn {

// The probes in order; no suspension point, so it completes at its first poll.
runtime::Task<VpnInfo> collect_vpn_async();

// Existing install folders, then the agent found on the search path.
std::vector<std::string> find_anyconnect_paths();
bool is_anyconnect_running();
// The first candidate agent whose "--version" prints something besides white space.
std::optional<std::string> read_anyconnect_version();
// Adapters whose description looks like a VPN tunnel, as PowerShell names them.
std::vector<std::string> list_tun_interfaces();
// The route listing's default routes, header and lines naming a tunnel adapter.
std::vector<std::string> read_vpn_routes();

}  // namespace velto::collectors::vpn
