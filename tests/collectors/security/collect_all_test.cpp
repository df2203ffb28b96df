// The network, VPN and security sections as the collection run assembles them, with fixture
// programs for PowerShell and route and loopback gateways for the echo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collectors/collect.h"
#include "collectors/network/mod.h"
#include "support/fake_programs.h"
#include "support/thread_start_fault.h"

namespace velto::collectors {

// The hardware, video, services and printing collectors are replaced by their defaults, so only
// network, VPN and security run, against the fake powershell and route programs.
TEST(CollectAll, NetworkVpnAndSecuritySections) {
  velto::testing::FakePrograms fake;
  // Each answer applies to a call of that program whose arguments contain the given text.
  fake.answer("powershell", "Get-NetAdapter", "Ethernet 3\r\n");
  fake.answer("powershell", "Get-Service 'NinjaRMMAgent'", "Running\r\n");
  fake.answer("route", "print",
              "Network Destination  Netmask\r\n 10.0.0.0  On-link  Ethernet 3\r\n");

  CollectorTable table = default_collector_table();
  table.hardware = [] { return default_hardware(); };
  table.video = [] { return default_video(); };
  table.services = [] { return default_services(); };
  table.printing = [] { return default_printing(); };
  // The first lookup gives a loopback IPv4 gateway, which the echo reaches, and the second gives
  // none. So can_ping_gateway_v4 is true and the IPv6 result stays null.
  table.network = [] {
    return network::collect_network_with(
        {[] { return std::optional<std::string>("127.0.0.1"); }, [] { return std::nullopt; }});
  };

  const auto report = collect_all(table);
  EXPECT_THAT(report.errors, ::testing::IsEmpty());
  EXPECT_FALSE(report.network.interfaces.empty());
  EXPECT_TRUE(report.network.connectivity.can_ping_gateway_v4);
  EXPECT_EQ(report.network.connectivity.can_ping_gateway_v6, std::nullopt);
  // The adapter name from Get-NetAdapter becomes the tunnel interface. Both lines of the route
  // output come back trimmed, the header line included.
  EXPECT_THAT(report.vpn.tun_interfaces, ::testing::ElementsAre("Ethernet 3"));
  EXPECT_THAT(report.vpn.vpn_routes, ::testing::ElementsAre("Network Destination  Netmask",
                                                            "10.0.0.0  On-link  Ethernet 3"));
  EXPECT_EQ(report.security.ninjaone.name, "NinjaOne RMM Agent");
  EXPECT_TRUE(report.security.ninjaone.running);
  EXPECT_EQ(report.security.duo_desktop.name, "Duo Desktop");
  // No answer is scripted for this service, so its state stays null.
  EXPECT_EQ(report.security.duo_desktop.service_state, std::nullopt);
}

// Every collector thread starts, but the run time it builds gets no worker. Each of the three
// collectors that run records a "Panic during … collection" error, in the order network, VPN,
// security, and leaves its section at the default.
TEST(CollectAll, CollectorsWhoseRunTimeCannotBeBuiltGetTheirDefaultSections) {
  velto::testing::FakePrograms fake;
  CollectorTable table = default_collector_table();
  table.hardware = [] { return default_hardware(); };
  table.video = [] { return default_video(); };
  table.services = [] { return default_services(); };
  table.printing = [] { return default_printing(); };
  // The collector threads start; the run times they build cannot get a worker.
  const auto fault = velto::testing::ThreadStartFault::off_this_thread();

  const auto report = collect_all(table);
  EXPECT_EQ(report.errors,
            (std::vector<CollectorError>{{"network", "Panic during network collection"},
                                         {"vpn", "Panic during VPN collection"},
                                         {"security", "Panic during security collection"}}));
  EXPECT_EQ(report.network, default_network());
  EXPECT_EQ(report.vpn, default_vpn());
  EXPECT_EQ(report.security, default_security());
}

}  // namespace velto::collectors
