// Linux probes of the network collector: the kernel's interface list, its routing tables and
// the resolver file.
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "collectors/network/gateways.h"
#include "collectors/network/probes.h"

namespace velto::collectors::network {
namespace {

// Reads the whole file in one go and gives nothing when it cannot be opened, so a missing resolver
// file or route table leads to no DNS reading or no gateway rather than an error.
std::optional<std::string> read_file(const char* path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Callers pass only AF_INET or AF_INET6 addresses; any family other than AF_INET is read as a
// 16-byte IPv6 address.
IpAddress from_sockaddr(const sockaddr* sa) {
  IpAddress ip;
  if (sa->sa_family == AF_INET) {
    const auto* in4 = reinterpret_cast<const sockaddr_in*>(sa);
    std::memcpy(ip.bytes.data(), &in4->sin_addr, 4);
  } else {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    ip.v6 = true;
    std::memcpy(ip.bytes.data(), &in6->sin6_addr, 16);
  }
  return ip;
}

}  // namespace

AdapterListing probe_adapters() {
  AdapterListing listing;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    listing.error = execute_error("getifaddrs", errno);
    return listing;
  }
  // getifaddrs gives one entry per address; gather them per interface in first-seen order.
  auto adapter_for = [&](const char* name) -> RawAdapter& {
    for (auto& a : listing.adapters) {
      if (a.name == name) return a;
    }
    listing.adapters.push_back(RawAdapter{name, {}, {}});
    return listing.adapters.back();
  };
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    // The lookup runs before the null-address check, so an interface with no address at all still
    // gets its own entry.
    RawAdapter& adapter = adapter_for(it->ifa_name);
    if (it->ifa_addr == nullptr) continue;
    int family = it->ifa_addr->sa_family;
    if (family == AF_PACKET) {
      const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
      // Only the first link-layer address seen for an interface is kept, and it is cut to at most
      // 8 bytes, the size of sll_addr.
      if (adapter.physical_address.empty())
        adapter.physical_address.assign(ll->sll_addr,
                                        ll->sll_addr + std::min<int>(ll->sll_halen, 8));
    } else if (family == AF_INET) {
      RawUnicast unicast{from_sockaddr(it->ifa_addr), std::nullopt};
      // The IPv4 netmask is filled only when the kernel supplies one; otherwise it stays empty.
      if (it->ifa_netmask != nullptr) unicast.netmask = from_sockaddr(it->ifa_netmask);
      adapter.unicast.push_back(unicast);
    } else if (family == AF_INET6) {
      // Reported without a netmask, as the Windows listing does.
      adapter.unicast.push_back(RawUnicast{from_sockaddr(it->ifa_addr), std::nullopt});
    }
  }
  // The list is freed only after the loop, because every entry's name and socket addresses point
  // into memory that getifaddrs allocated.
  freeifaddrs(list);
  return listing;
}

DnsReading probe_dns_config() {
  auto text = read_file("/etc/resolv.conf");
  if (!text) return std::nullopt;
  return dns_config_from_resolv_conf(*text);
}

std::optional<std::string> probe_default_gateway_v4() {
  auto table = read_file("/proc/net/route");
  return table ? gateway_v4_from_proc_route(*table) : std::nullopt;
}

std::optional<std::string> probe_default_gateway_v6() {
  auto table = read_file("/proc/net/ipv6_route");
  return table ? gateway_v6_from_proc_route(*table) : std::nullopt;
}

}  // namespace velto::collectors::network
