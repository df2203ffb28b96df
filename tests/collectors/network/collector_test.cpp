// The whole network collection on its own run time, with loopback gateways so that no echo
// leaves the machine.
#include <gtest/gtest.h>

#include "collectors/network/mod.h"
#include "collectors/network/wine.h"
#include "support/fake_programs.h"
#include "support/thread_start_fault.h"

namespace net = velto::collectors::network;
namespace rt = velto::runtime;

namespace {

// The first callable gives the IPv4 gateway and the second the IPv6 one. Fixed loopback texts keep
// every echo on this machine.
net::GatewaySource loopback_gateways() {
  return {[] { return std::optional<std::string>("127.0.0.1"); },
          [] { return std::optional<std::string>("::1"); }};
}

}  // namespace

// FakePrograms stands in for external programs, so the collection never runs the real netsh.
TEST(CollectNetwork, FillsTheSection) {
  velto::testing::FakePrograms fakes;  // netsh is not there: a Wi-Fi adapter would read null
  auto info = net::collect_network_with(loopback_gateways());
  EXPECT_FALSE(info.interfaces.empty());
  EXPECT_EQ(info.default_gateway, "127.0.0.1");
  EXPECT_EQ(info.default_gateway_v6, "::1");
  EXPECT_TRUE(info.connectivity.can_ping_gateway_v4);
  // Wine's ICMPv6 echo never answers; the result must still be a value, not null.
  EXPECT_EQ(info.connectivity.can_ping_gateway_v6, velto::testing::under_wine() ? false : true);
  EXPECT_TRUE(info.connectivity.can_resolve_dns);  // the build resolves "localhost"
  EXPECT_EQ(info.connectivity.http_target, VELTO_HTTP_TARGET_URL);
  EXPECT_EQ(info.connectivity.dns_test_domain, VELTO_DNS_TEST_DOMAIN);
  bool any_wifi = false;
  for (auto& entry : info.interfaces) any_wifi |= entry.is_wifi;
  // Without any adapter flagged as Wi-Fi, the wifi part stays unset.
  if (!any_wifi) {
    EXPECT_EQ(info.wifi, std::nullopt);
  }
}

// The SSID and Signal lines of the netsh text are read, and a signal of 50% is reported as -75
// dBm.
TEST(CollectNetwork, WifiComesFromNetshWhenAnAdapterIsFlagged) {
  velto::testing::FakePrograms fakes;
  fakes.answer("netsh", "wlan show interfaces", "SSID : Lab\nSignal : 50%\n");
  std::vector<velto::collectors::NetworkInterface> list(1);
  list[0].name = "Wi-Fi 2";
  list[0].is_wifi = true;
  auto wifi = net::read_wifi_info(list);
  ASSERT_TRUE(wifi);
  EXPECT_EQ(wifi->interface_name, "Wi-Fi 2");
  EXPECT_EQ(wifi->ssid, "Lab");
  EXPECT_EQ(wifi->signal_dbm, -75);
  list[0].is_wifi = false;
  EXPECT_EQ(net::read_wifi_info(list), std::nullopt);
  // One call across both reads proves the second read, with no flagged adapter, never started
  // netsh.
  EXPECT_EQ(fakes.calls("netsh").size(), 1u);  // not run without a flagged adapter
}

// netsh exits with code 1, so its text is ignored even though it names an SSID.
TEST(CollectNetwork, FailingNetshGivesNoWifi) {
  velto::testing::FakePrograms fakes;
  fakes.answer("netsh", "", "SSID : Lab\n", 1);
  std::vector<velto::collectors::NetworkInterface> list(1);
  list[0].name = "Wi-Fi";
  list[0].is_wifi = true;
  EXPECT_EQ(net::read_wifi_info(list), std::nullopt);
}

// The blocking collection runs inside a coroutine on a two-worker multi-threaded runtime, which is
// allowed there. The future carries the result out.
TEST(CollectNetwork, BlocksInPlaceOnAMultiThreadedRunTime) {
  rt::Runtime runtime(rt::Flavor::multi_thread, 2);
  auto future = boost::asio::co_spawn(
      runtime.executor(),
      []() -> rt::Task<velto::collectors::NetworkInfo> {
        co_return net::collect_network_with(loopback_gateways());
      },
      boost::asio::use_future);
  EXPECT_TRUE(future.get().connectivity.can_ping_gateway_v4);
  runtime.shutdown();
}

// While thread starts are made to fail, only the probes that need a thread drop to false, with v6
// as false rather than unset. Interfaces, gateway and the built-in texts are still filled.
TEST(CollectNetwork, ProbesWhoseThreadCannotStartAreFalseOnly) {
  velto::testing::FakePrograms fakes;
  rt::Runtime runtime(rt::Flavor::multi_thread, 1);
  const auto fault = velto::testing::ThreadStartFault::from_nth(1);
  auto info =
      boost::asio::co_spawn(runtime.executor(), net::collect_network_async(loopback_gateways()),
                            boost::asio::use_future)
          .get();
  EXPECT_FALSE(info.interfaces.empty()) << "the rest of the section stays";
  EXPECT_EQ(info.default_gateway, "127.0.0.1");
  EXPECT_FALSE(info.connectivity.can_ping_gateway_v4);
  EXPECT_EQ(info.connectivity.can_ping_gateway_v6, false);
  EXPECT_FALSE(info.connectivity.can_resolve_dns);
  EXPECT_FALSE(info.connectivity.can_reach_http);
  EXPECT_EQ(info.connectivity.http_target, VELTO_HTTP_TARGET_URL);
}

// On a current-thread runtime the blocking call throws std::runtime_error, and co_spawn hands that
// exception out through future.get().
TEST(CollectNetwork, RefusesASingleThreadedRunTime) {
  rt::Runtime runtime(rt::Flavor::current_thread);
  auto future = boost::asio::co_spawn(
      runtime.executor(),
      []() -> rt::Task<velto::collectors::NetworkInfo> {
        co_return net::collect_network_with(loopback_gateways());
      },
      boost::asio::use_future);
  try {
    future.get();
    ADD_FAILURE() << "expected the run time to refuse";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "can call blocking only when running on the multi-threaded runtime");
  }
  runtime.shutdown();
}

// Each resolver is listed twice in a row, so the count is always even. Search names come without a
// trailing dot.
TEST(ReadDns, EachResolverTwiceInARow) {
  auto resolvers = net::read_dns_resolvers();
  ASSERT_EQ(resolvers.size() % 2, 0u);
  for (std::size_t i = 0; i < resolvers.size(); i += 2) EXPECT_EQ(resolvers[i], resolvers[i + 1]);
  for (const auto& name : net::read_dns_search_domains()) {
    EXPECT_FALSE(name.ends_with('.')) << name;
  }
}

#ifdef _WIN32
// Each gateway is the next hop of the first route for its default prefix, read through a
// PowerShell script given as the third argument. A next hop of "::" means no gateway.
TEST(ReadGateways, FromGetNetRoute) {
  velto::testing::FakePrograms fakes;
  fakes.answer("powershell", "'0.0.0.0/0'", "192.0.2.1\r\n");
  fakes.answer("powershell", "'::/0'", "::\r\n");
  EXPECT_EQ(net::read_default_gateway_v4(), "192.0.2.1");
  EXPECT_EQ(net::read_default_gateway_v6(), std::nullopt);
  auto calls = fakes.calls("powershell");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0][2],
            "(Get-NetRoute -DestinationPrefix '0.0.0.0/0' | Select-Object -First 1).NextHop");
  EXPECT_EQ(calls[1][2],
            "(Get-NetRoute -DestinationPrefix '::/0' | Select-Object -First 1).NextHop");
}
#endif
