// Default gateways from Get-NetRoute's answer and from the Linux routing tables.
#include <gtest/gtest.h>

#include "collectors/network/gateways.h"
#include "support/fixture_file.h"

namespace net = velto::collectors::network;

namespace {

// Prefixes "network/" so a bare fixture name is read from the network fixture folder, and returns
// the file's text.
std::string fixture(const char* name) {
  return velto::test_support::fixture_text(std::string("network/") + name);
}

}  // namespace

// Missing, empty and white-space-only answers give no gateway for either family. "::" is kept by
// the IPv4 reader but dropped by the IPv6 one. Neither reader checks the address family, so
// "fe80::1" passes both.
TEST(GatewayOutput, TrimsAndDropsEmptyAnswers) {
  struct Case {
    std::optional<std::string> output;
    std::optional<std::string> v4, v6;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt}, {"", std::nullopt, std::nullopt},
      {" \r\n", std::nullopt, std::nullopt},      {"192.168.1.1\r\n", "192.168.1.1", "192.168.1.1"},
      {"0.0.0.0\r\n", "0.0.0.0", "0.0.0.0"},      {"::\r\n", "::", std::nullopt},
      {"fe80::1\r\n", "fe80::1", "fe80::1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(net::gateway_v4_from_output(c.output), c.v4) << c.output.value_or("<none>");
    EXPECT_EQ(net::gateway_v6_from_output(c.output), c.v6) << c.output.value_or("<none>");
  }
}

TEST(ProcRoute, FirstDefaultRoutesNextHop) {
  EXPECT_EQ(net::gateway_v4_from_proc_route(fixture("proc_net_route.txt")), "192.0.2.1");
  // The loopback reject route has the next hop "::" and is not a gateway.
  EXPECT_EQ(net::gateway_v6_from_proc_route(fixture("proc_net_ipv6_route.txt")), "fe80::1");
  // A header row with no route rows yields no gateway, and so does empty IPv6 route text.
  EXPECT_EQ(net::gateway_v4_from_proc_route("Iface\tDestination\tGateway\n"), std::nullopt);
  EXPECT_EQ(net::gateway_v6_from_proc_route(""), std::nullopt);
}
