// IP address text forms: what the gateway parser accepts and how addresses are printed.
#include <gtest/gtest.h>

#include "collectors/network/ip_address.h"

using velto::collectors::network::format_ip_address;
using velto::collectors::network::parse_ip_address;

// Only a bare IPv4 or IPv6 literal parses. A port, zone suffix, brackets, leading zeros in an
// octet, surrounding space, a group longer than four hex digits, nine groups or two "::" all fail.
TEST(IpAddressParse, AcceptsOnlyBareAddresses) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"127.0.0.1", true},
      {"0.0.0.0", true},
      {"255.255.255.255", true},
      {"::1", true},
      {"::", true},
      {"fe80::1", true},
      {"2001:DB8::A", true},
      {"::ffff:10.1.2.3", true},
      {"1:2:3:4:5:6:7:8", true},
      {"256.1.1.1", false},
      {"1.2.3", false},
      {"01.2.3.4", false},
      {"1.2.3.4:80", false},
      {"fe80::1%eth0", false},
      {"[::1]", false},
      {"1:2:3:4:5:6:7:8:9", false},
      {"1::2::3", false},
      {"gateway", false},
      {"", false},
      {" 127.0.0.1", false},
      {"12345::", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_ip_address(c.text).has_value(), c.valid) << c.text;
  }
}

// Output is lower-case with leading zeros dropped. The longest run of two or more zero groups
// becomes "::", and among equal runs the first one does. A lone zero group stays "0", and an
// IPv4-mapped address keeps its dotted tail.
TEST(IpAddressFormat, FollowsRfc5952) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2001:0DB8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},     // first of equal runs
      {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},  // a single zero group stays
      {"0:0:0:0:0:0:0:0", "::"},
      {"fe80:0:0:0:0:0:0:1", "fe80::1"},
      {"::ffff:192.0.2.1", "::ffff:192.0.2.1"},
      {"1:0:0:2:0:0:0:3", "1:0:0:2::3"},  // the longer run wins
      {"10.0.0.1", "10.0.0.1"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_ip_address(c.in);
    ASSERT_TRUE(parsed) << c.in;
    EXPECT_EQ(format_ip_address(*parsed), c.out) << c.in;
  }
}

TEST(IpAddressLoopback, OnlyTheLoopbackRanges) {
  using velto::collectors::network::is_loopback;
  EXPECT_TRUE(is_loopback(*parse_ip_address("127.0.0.1")));
  EXPECT_TRUE(is_loopback(*parse_ip_address("127.255.0.9")));
  EXPECT_TRUE(is_loopback(*parse_ip_address("::1")));
  EXPECT_FALSE(is_loopback(*parse_ip_address("128.0.0.1")));
  EXPECT_FALSE(is_loopback(*parse_ip_address("::")));
  EXPECT_FALSE(is_loopback(*parse_ip_address("::ffff:127.0.0.1")));
}
