// The interface records: grouping by name, MAC text, flags, address texts, order, and the
// failure texts of the adapter listing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collectors/network/interfaces.h"
#include "collectors/network/mod.h"

namespace net = velto::collectors::network;
using ::testing::ElementsAre;

namespace {

// Dereferences the parse result unchecked, so only valid address literals may be passed here.
net::IpAddress ip(const char* text) { return *net::parse_ip_address(text); }

// A nullptr mask gives a unicast entry without a netmask, which build_interfaces turns into /24
// (see AddressPrefixes).
net::RawUnicast v4(const char* address, const char* mask) {
  return {ip(address), mask ? std::optional(ip(mask)) : std::nullopt};
}

// IPv6 entries never carry a mask here, matching listings that give IPv6 none.
net::RawUnicast v6(const char* address) { return {ip(address), std::nullopt}; }

}  // namespace

// Both adapters are named "Ethernet" and fold into one entry. The MAC comes from the first adapter
// only, while the addresses of both are appended in adapter order. The state is "UP" and the MTU
// stays empty.
TEST(BuildInterfaces, MergesAdaptersOfOneNameKeepingTheFirstAdaptersFacts) {
  std::vector<net::RawAdapter> adapters = {
      {"Ethernet", {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, {v4("10.0.0.5", "255.255.255.0")}},
      {"Ethernet",
       {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff},
       {v4("10.0.1.5", "255.255.0.0"), v6("fe80::1")}},
  };
  auto list = net::build_interfaces(adapters);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].mac, "00:1A:2B:3C:4D:5E");
  EXPECT_THAT(list[0].ipv4_addresses, ElementsAre("10.0.0.5/24", "10.0.1.5/16"));
  EXPECT_THAT(list[0].ipv6_addresses, ElementsAre("fe80::1/64"));
  EXPECT_EQ(list[0].state, "UP");
  EXPECT_FALSE(list[0].mtu.has_value());
}

// A six-byte all-zero MAC yields no text, an empty MAC yields none, yet an eight-byte all-zero one
// is still printed as eight colon-separated pairs.
TEST(BuildInterfaces, MacTextRules) {
  std::vector<net::RawAdapter> adapters = {
      {"A six zero", {0, 0, 0, 0, 0, 0}, {}},
      {"B eight zero", {0, 0, 0, 0, 0, 0, 0, 0}, {}},
      {"C none", {}, {}},
  };
  auto list = net::build_interfaces(adapters);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].mac, std::nullopt);
  EXPECT_EQ(list[1].mac, "00:00:00:00:00:00:00:00");
  EXPECT_EQ(list[2].mac, std::nullopt);
}

// Only the exact-case names here set the flags: "Wi-Fi" and "Wireless Network Connection" mark
// Wi-Fi, "Loopback Pseudo-Interface 1" marks loopback. Lower-case spellings and "WLAN" set
// nothing.
TEST(BuildInterfaces, FlagsComeFromTheNameCaseSensitively) {
  struct Case {
    const char* name;
    bool wifi, loopback;
  } cases[] = {
      {"Wi-Fi", true, false},
      {"Wireless Network Connection", true, false},
      {"my wi-fi", false, false},
      {"WLAN", false, false},
      {"Loopback Pseudo-Interface 1", false, true},
      {"loopback", false, false},
  };
  for (const auto& c : cases) {
    auto list = net::build_interfaces({{c.name, {}, {}}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].is_wifi, c.wifi) << c.name;
    EXPECT_EQ(list[0].is_loopback, c.loopback) << c.name;
  }
}

TEST(BuildInterfaces, AddressPrefixes) {
  auto list =
      net::build_interfaces({{"X",
                              {},
                              {v4("192.0.2.7", nullptr),
                               v4("198.51.100.1", "255.255.255.252"),
                               v6("2001:db8::1"),
                               {ip("::1"), ip("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")}}}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_THAT(list[0].ipv4_addresses, ElementsAre("192.0.2.7/24", "198.51.100.1/30"));
  // A netmask, when a listing had one, counts; the listings give IPv6 none, hence /64.
  EXPECT_THAT(list[0].ipv6_addresses, ElementsAre("2001:db8::1/64", "::1/128"));
}

// Ordering compares raw bytes. 'E' (0x45) and 'W' (0x57) come before 'e' (0x65), a shorter prefix
// such as "Ethernet" precedes "Ethernet 2", and the UTF-8 lead byte 0xC3 sorts after all ASCII.
TEST(BuildInterfaces, SortsNamesByteWise) {
  auto list = net::build_interfaces({{"ethernet", {}, {}},
                                     {"Wi-Fi", {}, {}},
                                     {"Ethernet 2", {}, {}},
                                     {"Ethernet", {}, {}},
                                     {"\xC3\x84ther", {}, {}}});
  std::vector<std::string> names;
  for (auto& entry : list) names.push_back(entry.name);
  EXPECT_THAT(names, ElementsAre("Ethernet", "Ethernet 2", "Wi-Fi", "ethernet", "\xC3\x84ther"));
}

// The arguments are the starting buffer size, the attempt cap and the listing call. Any error
// other than overflow stops after the first call and puts that code in the text. An overflow on
// every call stops at the cap of 10 calls and reports the alloc-error text.
TEST(AdapterBuffer, ReportsTheListingFailures) {
  int calls = 0;
  auto no_data = net::fetch_adapter_buffer(15000, 10, [&](auto&, unsigned long&) {
    ++calls;
    return 232ul;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(no_data.error, "Failed to execute `GetAdapterAddresses`. Received error code `232`");

  calls = 0;
  auto overflow = net::fetch_adapter_buffer(15000, 10, [&](auto&, unsigned long& size) {
    ++calls;
    size += 1000;
    return net::kErrorBufferOverflow;
  });
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(overflow.error,
            "Failed to execute `GetAdapterAddresses: alloc error`. Received error code `111`");
}

// The buffer is resized to whatever size the call wrote back: it starts at 15000, the call asks
// for 40000, and the second call sees 40000.
TEST(AdapterBuffer, GrowsToTheSizeAskedFor) {
  std::vector<std::size_t> sizes;
  auto result = net::fetch_adapter_buffer(15000, 10, [&](auto& buffer, unsigned long& size) {
    sizes.push_back(buffer.size());
    if (size < 40000) {
      size = 40000;
      return net::kErrorBufferOverflow;
    }
    return 0ul;
  });
  EXPECT_FALSE(result.error);
  EXPECT_THAT(sizes, ElementsAre(15000u, 40000u));
  // Without a limit (the DNS reading) the loop goes on past ten calls.
  int calls = 0;
  // A cap of 0 means no cap: overflow answers keep the loop going until the twelfth call succeeds.
  auto unlimited = net::fetch_adapter_buffer(16384, 0, [&](auto&, unsigned long&) {
    return ++calls < 12 ? net::kErrorBufferOverflow : 0ul;
  });
  EXPECT_FALSE(unlimited.error);
  EXPECT_EQ(calls, 12);
}

// The decoder's message is placed in backticks after a fixed prefix.
TEST(ErrorTexts, Utf16) {
  EXPECT_EQ(net::utf16_error("invalid utf-16: lone surrogate found"),
            "Failed to parse bytes into UTF-16 characters. `invalid utf-16: lone surrogate found`");
}

// The real listing of this machine: the loopback adapter is always there.
TEST(ListInterfaces, ListsTheLoopbackAddress) {
  auto list = net::list_interfaces();
  ASSERT_FALSE(list.empty());
  bool loopback_v4 = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(list[i - 1].name, list[i].name);
    }
    EXPECT_EQ(list[i].state, "UP");
    for (auto& a : list[i].ipv4_addresses) loopback_v4 |= a == "127.0.0.1/8";
  }
  EXPECT_TRUE(loopback_v4);
}
