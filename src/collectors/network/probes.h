// The raw facts each platform fetches for the network collector (windows.cpp / linux.cpp).
#pragma once

#include <optional>
#include <string>

#include "collectors/network/dns.h"
#include "collectors/network/interfaces.h"

namespace velto::collectors::network {

// Every adapter of every kind and state, in the system's order; or the failure text.
AdapterListing probe_adapters();

// The DNS servers per adapter and the search settings; nothing when unreadable.
DnsReading probe_dns_config();

// The next hop of the default routes, as the system words it (trimmed, never empty).
std::optional<std::string> probe_default_gateway_v4();
std::optional<std::string> probe_default_gateway_v6();

}  // namespace velto::collectors::network
