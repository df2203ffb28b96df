// The system DNS configuration as plain values and the rules for the two DNS lists.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collectors/network/ip_address.h"

namespace velto::collectors::network {

struct DnsAdapter {
  bool up = false;
  std::vector<IpAddress> servers;
};

struct DnsConfig {
  std::vector<DnsAdapter> adapters;
  std::optional<std::string> search_list;  // comma-separated; nothing when absent
  std::optional<std::string> domain;       // the primary domain; in neither list
};

// Either the configuration or nothing when it could not be read.
using DnsReading = std::optional<DnsConfig>;

struct DnsLists {
  std::vector<std::string> resolvers;
  std::vector<std::string> search_domains;
};

// True for a text a conventional DNS name parser accepts (labels of 1 to 63 bytes, at most
// 253 bytes without the final dot, no white space or control characters).
bool is_dns_name(std::string_view text);

// Applies the rules: servers of adapters that are up, each twice (UDP then TCP) except the
// three fec0:0:0:ffff::N addresses; search names without trailing dots. Nothing when a search
// piece or the domain is not a DNS name, which empties both lists.
std::optional<DnsLists> evaluate_dns(const DnsConfig& config);

// The resolver file (/etc/resolv.conf) as a configuration: the name servers on one adapter that
// is up, the last "search" or "domain" line as the search list.
DnsConfig dns_config_from_resolv_conf(std::string_view text);

}  // namespace velto::collectors::network
