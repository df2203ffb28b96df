// The network collector: fills the report's "network" section.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "collectors/model.h"
#include "runtime/runtime.h"

namespace velto::collectors {

// Thread body of the collection run (the run logs the start line before calling it).
NetworkInfo collect_network();

}  // namespace velto::collectors

namespace velto::collectors::network {

// Where the collection gets the two gateways from; tests hand in loopback ones so that a
// whole run never sends an echo to a real router.
struct GatewaySource {
  std::function<std::optional<std::string>()> v4;
  std::function<std::optional<std::string>()> v6;
};
GatewaySource system_gateways();

// The steps of the collection, one after the other.
runtime::Task<NetworkInfo> collect_network_async(GatewaySource gateways = system_gateways());

// collect_network with another gateway source: blocks in place when the thread already runs
// inside a run time, else on a run time of its own.
NetworkInfo collect_network_with(GatewaySource gateways);

// Sorted by name; on failure an empty list and one warning line.
std::vector<NetworkInterface> list_interfaces();

std::optional<std::string> read_default_gateway_v4();
std::optional<std::string> read_default_gateway_v6();

// Only when an interface is flagged Wi-Fi; netsh is not run otherwise.
std::optional<WifiInfo> read_wifi_info(const std::vector<NetworkInterface>& interfaces);

// Each reads the system DNS configuration afresh; empty when it cannot be read.
std::vector<std::string> read_dns_resolvers();
std::vector<std::string> read_dns_search_domains();

}  // namespace velto::collectors::network
