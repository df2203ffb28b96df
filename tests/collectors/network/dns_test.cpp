// The DNS lists: resolvers per transport, the deprecated site-local servers, search names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "collectors/network/dns.h"

namespace net = velto::collectors::network;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Dereferences without a check, so it is only handed valid literals.
net::IpAddress ip(const char* text) { return *net::parse_ip_address(text); }

}  // namespace

// Only adapters that are up contribute, each server listed twice in a row. Of the four
// fec0:0:0:ffff:: servers, only ::4 appears. The same address from another adapter is listed
// again, not merged.
TEST(DnsLists, ServersOfAdaptersThatAreUpTwiceEach) {
  net::DnsConfig config;
  config.adapters = {
      {true,
       {ip("192.0.2.53"), ip("fec0:0:0:ffff::1"), ip("fec0:0:0:ffff::2"), ip("fec0:0:0:ffff::3"),
        ip("fec0:0:0:ffff::4"), ip("2001:db8::53")}},
      {false, {ip("198.51.100.53")}},
      {true, {ip("192.0.2.53")}},
  };
  auto lists = net::evaluate_dns(config);
  ASSERT_TRUE(lists);
  EXPECT_THAT(lists->resolvers,
              ElementsAre("192.0.2.53", "192.0.2.53", "fec0:0:0:ffff::4", "fec0:0:0:ffff::4",
                          "2001:db8::53", "2001:db8::53", "192.0.2.53", "192.0.2.53"));
  EXPECT_THAT(lists->search_domains, IsEmpty());
}

// The search list splits on commas, drops one trailing dot per name, and skips empty entries. A
// space, a tab, an empty label, a double trailing dot, a label of 64 characters, or a bad domain
// value makes the whole config unreadable. Absent or empty values give no names.
TEST(DnsLists, SearchListRules) {
  struct Case {
    std::optional<std::string> search_list;
    std::optional<std::string> domain;
    bool readable;
    std::vector<std::string> domains;
  } cases[] = {
      {std::nullopt, std::nullopt, true, {}},
      {"", "", true, {}},
      {"corp.example.,lab.example", "corp.example", true, {"corp.example", "lab.example"}},
      {"lab.example..", std::nullopt, false, {}},
      {"a.example,,b.example,", std::nullopt, true, {"a.example", "b.example"}},
      {"a.example, b.example", std::nullopt, false, {}},
      {"a.example,tab\tname", std::nullopt, false, {}},
      {"a.example", "bad domain", false, {}},
      {"a..example", std::nullopt, false, {}},
      {std::string(64, 'x') + ".example", std::nullopt, false, {}},
  };
  for (const auto& c : cases) {
    net::DnsConfig config;
    config.adapters = {{true, {ip("192.0.2.53")}}};
    config.search_list = c.search_list;
    config.domain = c.domain;
    auto lists = net::evaluate_dns(config);
    EXPECT_EQ(lists.has_value(), c.readable) << c.search_list.value_or("<none>");
    if (lists) {
      EXPECT_EQ(lists->search_domains, c.domains) << c.search_list.value_or("<none>");
    }
  }
}

TEST(ResolvConf, NameServersAndSearchNames) {
  // VELTO_TEST_FIXTURES is the fixture folder path supplied to the test build.
  std::ifstream in(std::string(VELTO_TEST_FIXTURES) + "/network/resolv.conf");
  std::ostringstream text;
  text << in.rdbuf();
  auto lists = net::evaluate_dns(net::dns_config_from_resolv_conf(text.str()));
  ASSERT_TRUE(lists);
  // Each nameserver from the file appears twice in a row, and the link-local fe80::1 is kept.
  EXPECT_THAT(lists->resolvers, ElementsAre("192.0.2.53", "192.0.2.53", "fe80::1", "fe80::1"));
  EXPECT_THAT(lists->search_domains, ElementsAre("corp.example", "lab.example"));
}
