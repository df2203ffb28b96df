// The connectivity probes against loopback only: echoes to 127.0.0.1 and ::1, the resolver
// with "localhost", and a local HTTP server.
#include <gtest/gtest.h>

#include "collectors/network/connectivity/connectivity.h"
#include "collectors/network/http_server.h"
#include "collectors/network/wine.h"
#include "support/fake_programs.h"

namespace net = velto::collectors::network;
namespace rt = velto::runtime;

namespace {

template <class T>
T run(rt::Task<T> task) {
  return rt::block_on(std::move(task));
}

// Proxies of the test machine's environment must not carry the loopback requests away.
class Http : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
      velto::testing::unset_env(name);
  }
  velto::testing::HttpServer server;
};

}  // namespace

TEST(PingGateway, LoopbackAnswers) {
  EXPECT_TRUE(run(net::ping_gateway("127.0.0.1")));
  if (velto::testing::under_wine()) GTEST_SKIP() << "Wine has no ICMPv6 echo";
  EXPECT_TRUE(run(net::ping_gateway("::1")));
}

TEST(PingGateway, TextThatIsNotAnAddressSendsNothing) {
  for (const char* text : {"fe80::1%12", "gateway.local", "127.0.0.1:80", "", "[::1]"}) {
    EXPECT_FALSE(run(net::ping_gateway(text))) << text;
  }
}

TEST(PingGateway, LoopbackBuildsEchoOnlyToLoopback) {
  if (!net::ECHO_LOOPBACK_ONLY) GTEST_SKIP() << "a build with public built-in addresses";
  // Not sent: this build keeps its echoes on loopback.
  EXPECT_FALSE(run(net::ping_gateway("192.0.2.1")));
  EXPECT_FALSE(run(net::ping_gateway("fe80::1")));
  EXPECT_TRUE(run(net::ping_gateway("127.0.0.2")));
}

TEST(CheckDns, LocalNamesAndLiterals) {
  EXPECT_TRUE(run(net::check_dns("localhost")));
  EXPECT_TRUE(run(net::check_dns("127.0.0.1")));
  EXPECT_TRUE(run(net::check_dns("::1")));
}

TEST_F(Http, StatusDecides) {
  struct Case {
    const char* path;
    bool reachable;
  } cases[] = {
      {"/generate_204", true}, {"/ok", true},  {"/missing", false},
      {"/broken", false},      {"/hop", true}, {"/loop", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(net::check_http(server.url(c.path))), c.reachable) << c.path;
  }
}

TEST_F(Http, BadUrlsAndRefusedConnections) {
  // Malformed: refused before any lookup.
  EXPECT_FALSE(run(net::check_http("http://[::1/generate_204")));
  // A port nobody listens on: take a free one and close it again.
  unsigned short port = 0;
  {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    port = a.local_endpoint().port();
  }
  EXPECT_FALSE(run(net::check_http("http://127.0.0.1:" + std::to_string(port) + "/generate_204")));
}

TEST(HttpBudgets, FiveSecondsToConnectThenTenForTheResponseHead) {
  const net::HttpBudgets budgets;
  EXPECT_EQ(budgets.connect, std::chrono::seconds(5));
  EXPECT_EQ(budgets.response_head, std::chrono::seconds(10));
}

TEST_F(Http, ResponseHeadBudgetRunsFromTheRequest) {
  // Shortened budgets. A head later than the connect budget but inside the response budget
  // counts; so does a head whose body never comes.
  const net::HttpBudgets budgets{std::chrono::milliseconds(1000), std::chrono::milliseconds(3000)};
  const struct {
    const char* path;
    bool reachable;
  } cases[] = {{"/late/1500", true}, {"/head-only", true}, {"/late/8000", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(net::http_get_reachable(server.url(c.path), budgets), c.reachable) << c.path;
  }
}

// Waits out the ten-second request limit.
TEST_F(Http, ServerThatNeverAnswersIsUnreachable) {
  EXPECT_FALSE(run(net::check_http(server.url("/silent"))));
}

TEST(CheckConnectivity, MissingGatewaysAndBuiltInTexts) {
  auto info = run(net::check_connectivity(std::nullopt, std::nullopt));
  EXPECT_FALSE(info.can_ping_gateway_v4);
  EXPECT_EQ(info.can_ping_gateway_v6, std::nullopt);
  EXPECT_EQ(info.http_target, VELTO_HTTP_TARGET_URL);
  EXPECT_EQ(info.dns_test_domain, VELTO_DNS_TEST_DOMAIN);
}

TEST(CheckConnectivity, GatewaysAreEchoed) {
  auto info = run(net::check_connectivity("127.0.0.1", "not-an-address"));
  EXPECT_TRUE(info.can_ping_gateway_v4);
  EXPECT_EQ(info.can_ping_gateway_v6, false);
}
