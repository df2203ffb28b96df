// The network collection: the steps in their order on the collector's own run time.
#include "collectors/network/mod.h"

#include "collectors/network/connectivity/connectivity.h"
#include "collectors/network/probes.h"
#include "collectors/network/wifi.h"
#include "log/log.h"
#include "platform/process.h"

namespace velto::collectors {

// This is the production entry point: the real route readers feed the same path that tests drive
// with their own GatewaySource.
NetworkInfo collect_network() { return network::collect_network_with(network::system_gateways()); }

}  // namespace velto::collectors

namespace velto::collectors::network {

GatewaySource system_gateways() { return {read_default_gateway_v4, read_default_gateway_v6}; }

NetworkInfo collect_network_with(GatewaySource gateways) {
  return runtime::block_on(collect_network_async(std::move(gateways)));
}

// The order matters. The Wi-Fi reading needs the interface list to be built first, and the
// connectivity check is given the two gateways read before it. That check is the only step that
// suspends.
runtime::Task<NetworkInfo> collect_network_async(GatewaySource gateways) {
  NetworkInfo info;
  info.interfaces = list_interfaces();
  // An empty std::function in the source counts as no gateway instead of being called.
  info.default_gateway = gateways.v4 ? gateways.v4() : std::nullopt;
  info.default_gateway_v6 = gateways.v6 ? gateways.v6() : std::nullopt;
  info.wifi = read_wifi_info(info.interfaces);
  info.dns_resolvers = read_dns_resolvers();
  info.dns_search_domains = read_dns_search_domains();
  info.connectivity = co_await check_connectivity(info.default_gateway, info.default_gateway_v6);
  co_return info;
}

std::vector<NetworkInterface> list_interfaces() {
  AdapterListing listing = probe_adapters();
  // A listing failure yields no interfaces, so read_wifi_info then finds no Wi-Fi interface and
  // runs no command.
  if (listing.error) {
    log::get("velto_diagnostic_lib::collectors::network::windows")
        .warn("network/windows: failed to list interfaces: {}", *listing.error);
    return {};
  }
  return build_interfaces(listing.adapters);
}

std::optional<std::string> read_default_gateway_v4() { return probe_default_gateway_v4(); }
std::optional<std::string> read_default_gateway_v6() { return probe_default_gateway_v6(); }

std::optional<WifiInfo> read_wifi_info(const std::vector<NetworkInterface>& interfaces) {
  // Only the first Wi-Fi interface's name goes into the result, whatever the command reports about
  // others.
  const NetworkInterface* wifi = first_wifi_interface(interfaces);
  if (wifi == nullptr) return std::nullopt;
  auto output = platform::run_command("netsh", {"wlan", "show", "interfaces"});
  // A failed command run gives no Wi-Fi info at all rather than an empty record.
  if (!output) return std::nullopt;
  return parse_wifi_output(wifi->name, *output);
}

std::vector<std::string> read_dns_resolvers() {
  auto config = probe_dns_config();
  if (!config) return {};
  // evaluate_dns may reject the reading; the list is then empty, just as when nothing could be
  // read.
  auto lists = evaluate_dns(*config);
  return lists ? lists->resolvers : std::vector<std::string>{};
}

std::vector<std::string> read_dns_search_domains() {
  auto config = probe_dns_config();
  if (!config) return {};
  auto lists = evaluate_dns(*config);
  return lists ? lists->search_domains : std::vector<std::string>{};
}

}  // namespace velto::collectors::network
