// The connectivity test: gateway echoes, a name lookup and one plain-HTTP request.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "collectors/model.h"
#include "collectors/network/ip_address.h"
#include "runtime/runtime.h"

namespace velto::collectors::network {

// Fixed when the program is built; written into every report.
inline constexpr std::string_view DNS_TEST_DOMAIN = VELTO_DNS_TEST_DOMAIN;
inline constexpr std::string_view HTTP_TARGET_URL = VELTO_HTTP_TARGET_URL;

// Builds whose built-in addresses point at loopback (development and test builds) send
// echoes to loopback gateways only, so that running them never reaches a real router.
#ifdef VELTO_ECHO_LOOPBACK_ONLY
inline constexpr bool ECHO_LOOPBACK_ONLY = true;
#else
inline constexpr bool ECHO_LOOPBACK_ONLY = false;
#endif

// The four probes in order, each awaited before the next; never fails.
runtime::Task<ConnectivityInfo> check_connectivity(std::optional<std::string> gateway_v4,
                                                   std::optional<std::string> gateway_v6);

// False without an echo when the text is not a bare IP address (or, in a loopback build,
// not a loopback address).
runtime::Task<bool> ping_gateway(std::string gateway);

// True when the host resolves to at least one address (a literal address needs no lookup).
runtime::Task<bool> check_dns(std::string host);

// True when the final answer (after at most 10 redirects) has status 200 or 204.
runtime::Task<bool> check_http(std::string url);

// The HTTP probe's two limits: connecting (the name lookup included), then from sending the
// request until the head of the final response, redirects included.
struct HttpBudgets {
  std::chrono::milliseconds connect{5000};
  std::chrono::milliseconds response_head{10000};
};

// Blocking probes of the platform file; run on the blocking pool.
// One echo request, one reply awaited for 3000 ms; true only for a successful reply.
bool icmp_echo(const IpAddress& address);
// getaddrinfo with the stream socket type and any family.
bool resolve_host(const std::string& host);
// One GET within the budgets, through the system proxy.
bool http_get_reachable(const std::string& url, const HttpBudgets& budgets = {});

}  // namespace velto::collectors::network
