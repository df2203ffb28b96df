// DNS list rules shared by both targets; the probes only hand over the raw configuration.
#include "collectors/network/dns.h"

#include <algorithm>
#include <sstream>

#include "platform/search/text.h"

namespace velto::collectors::network {

bool is_dns_name(std::string_view text) {
  if (text == ".") return true;
  if (text.ends_with('.')) text.remove_suffix(1);
  if (text.empty() || text.size() > 253) return false;
  std::size_t label = 0;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
      continue;
    }
    if (++label > 63) return false;
  }
  return label > 0;
}

namespace {

// fec0:0:0:ffff::1, ::2 and ::3, the old well-known site-local resolvers.
bool is_deprecated_site_local(const IpAddress& address) {
  static constexpr std::uint8_t kPrefix[15] = {0xfe, 0xc0, 0, 0, 0, 0, 0xff, 0xff,
                                               0,    0,    0, 0, 0, 0, 0};
  return std::equal(kPrefix, kPrefix + 15, address.bytes.begin()) && address.bytes[15] >= 1 &&
         address.bytes[15] <= 3;
}

}  // namespace

std::optional<DnsLists> evaluate_dns(const DnsConfig& config) {
  DnsLists lists;
  for (const auto& adapter : config.adapters) {
    if (!adapter.up) continue;
    for (const auto& server : adapter.servers) {
      if (server.v6 && is_deprecated_site_local(server)) continue;
      auto text = format_ip_address(server);
      lists.resolvers.push_back(text);  // UDP
      lists.resolvers.push_back(text);  // TCP
    }
  }
  if (config.search_list && !config.search_list->empty()) {
    std::size_t start = 0;
    const std::string& list = *config.search_list;
    while (start <= list.size()) {
      std::size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      std::string piece = list.substr(start, end - start);
      start = end + 1;
      // An empty piece (",," or a trailing comma) names nothing; it is not an error.
      if (piece.empty()) continue;
      if (!is_dns_name(piece)) return std::nullopt;
      while (!piece.empty() && piece.back() == '.') piece.pop_back();
      lists.search_domains.push_back(piece);
    }
  }
  if (config.domain && !config.domain->empty() && !is_dns_name(*config.domain)) return std::nullopt;
  return lists;
}

DnsConfig dns_config_from_resolv_conf(std::string_view text) {
  DnsConfig config;
  DnsAdapter adapter;
  adapter.up = true;
  for (const auto& line : platform::nonempty_lines(text)) {
    if (line[0] == '#' || line[0] == ';') continue;
    std::istringstream in(line);
    std::string keyword;
    in >> keyword;
    if (keyword == "nameserver") {
      std::string address;
      in >> address;
      // A zone index ("fe80::1%eth0") is not part of the address text.
      address = address.substr(0, address.find('%'));
      if (auto ip = parse_ip_address(address)) adapter.servers.push_back(*ip);
    } else if (keyword == "search" || keyword == "domain") {
      // The resolver uses whichever of the two comes last.
      std::string joined;
      for (std::string name; in >> name;) joined += (joined.empty() ? "" : ",") + name;
      config.search_list = joined;
    }
  }
  config.adapters.push_back(std::move(adapter));
  return config;
}

}  // namespace velto::collectors::network
