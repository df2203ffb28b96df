// The connectivity test's order and its fallbacks; the blocking parts run on the blocking pool.
#include "collectors/network/connectivity/connectivity.h"

namespace velto::collectors::network {

runtime::Task<ConnectivityInfo> check_connectivity(std::optional<std::string> gateway_v4,
                                                   std::optional<std::string> gateway_v6) {
  ConnectivityInfo info;
  info.http_target = std::string(HTTP_TARGET_URL);
  info.dns_test_domain = std::string(DNS_TEST_DOMAIN);
  info.can_ping_gateway_v4 = gateway_v4 ? co_await ping_gateway(*gateway_v4) : false;
  if (gateway_v6) info.can_ping_gateway_v6 = co_await ping_gateway(*gateway_v6);
  info.can_resolve_dns = co_await check_dns(info.dns_test_domain);
  info.can_reach_http = co_await check_http(info.http_target);
  co_return info;
}

runtime::Task<bool> ping_gateway(std::string gateway) {
  auto address = parse_ip_address(gateway);
  if (!address) co_return false;
  if (ECHO_LOOPBACK_ONLY && !is_loopback(*address)) co_return false;
  auto joined = co_await runtime::spawn_blocking([ip = *address] { return icmp_echo(ip); });
  co_return joined.value.value_or(false);
}

runtime::Task<bool> check_dns(std::string host) {
  // A literal address (with the port 0 the lookup is given) resolves to itself.
  if (parse_ip_address(host)) co_return true;
  // The job holds a pointer only: the text lives in this frame until the job has ended.
  const std::string* name = &host;
  auto joined = co_await runtime::spawn_blocking([name] { return resolve_host(*name); });
  co_return joined.value.value_or(false);
}

runtime::Task<bool> check_http(std::string url) {
  const std::string* target = &url;
  auto joined = co_await runtime::spawn_blocking([target] { return http_get_reachable(*target); });
  co_return joined.value.value_or(false);
}

}  // namespace velto::collectors::network
