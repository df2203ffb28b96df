// Reading the Wi-Fi connection from netsh's output.
#include <gtest/gtest.h>

#include "collectors/network/wifi.h"
#include "support/fixture_file.h"

namespace net = velto::collectors::network;

namespace {

// Same helper as in the gateway tests: the name is resolved under "network/".
std::string fixture(const char* name) {
  return velto::test_support::fixture_text(std::string("network/") + name);
}

}  // namespace

// The channel text lands in the frequency field as given, the signal percentage is turned into
// dBm, and " MBit/s" is appended to the rate.
TEST(WifiOutput, ReadsTheKeyTable) {
  auto info = net::parse_wifi_output("Wi-Fi", fixture("netsh_wlan_connected.txt"));
  EXPECT_EQ(info.interface_name, "Wi-Fi");
  EXPECT_EQ(info.ssid, "Office Net");
  EXPECT_EQ(info.bssid, "00:11:22:33:44:55");
  EXPECT_EQ(info.frequency, "44");
  EXPECT_EQ(info.signal_dbm, -60);
  EXPECT_EQ(info.bitrate, "866.7 MBit/s");
  EXPECT_EQ(info.security, "WPA2-Personal");
}

TEST(WifiOutput, WhichOccurrenceCounts) {
  // The first SSID wins, while later BSSID, Channel and Authentication lines overwrite earlier
  // ones. The rate comes from the transmit line (54, not 300). Neither "ssid" in lower case nor
  // "SSID name" counts as the SSID key.
  const std::string output =
      "SSID : first\nSSID : second\nBSSID : aa:aa\nBSSID : bb:bb\n"
      "Transmit rate (Mbps) : 54\nReceive rate (Mbps) : 300\n"
      "Signal : 90%\nSignal : strong\nChannel : 1\nChannel : 6\n"
      "Authentication : Open\nAuthentication : WPA3\nssid : lower\nSSID name : other\n";
  auto info = net::parse_wifi_output("Wireless", output);
  EXPECT_EQ(info.ssid, "first");
  EXPECT_EQ(info.bssid, "bb:bb");
  EXPECT_EQ(info.bitrate, "54 MBit/s");
  // "90%" gives 90/2 - 100 = -55. The later "strong" does not parse and leaves that value in place
  // instead of clearing it.
  EXPECT_EQ(info.signal_dbm, -55);  // the value that did not parse is skipped
  EXPECT_EQ(info.frequency, "6");
  EXPECT_EQ(info.security, "WPA3");
}

TEST(WifiOutput, EmptyValuesAreEmptyTexts) {
  // Keys with empty or blank values give empty texts. Signal and rate stay null because no such
  // keys appear.
  auto info = net::parse_wifi_output("Wi-Fi", "SSID :\nBSSID:\nChannel :   \nAuthentication :\n");
  EXPECT_EQ(info.ssid, "");
  EXPECT_EQ(info.bssid, "");
  EXPECT_EQ(info.frequency, "");
  EXPECT_EQ(info.security, "");
  EXPECT_EQ(info.signal_dbm, std::nullopt);
  EXPECT_EQ(info.bitrate, std::nullopt);
}

TEST(WifiOutput, NoKeysLeavesEverythingNull) {
  // Text without any known key leaves everything except the interface name at its default.
  auto info = net::parse_wifi_output("Wi-Fi",
                                     "The Wireless AutoConfig Service (wlansvc) is not running.\n");
  velto::collectors::WifiInfo expected;
  expected.interface_name = "Wi-Fi";
  EXPECT_EQ(info, expected);
}

// dBm is percent/2 - 100 with integer division truncating toward zero: 99 gives 49 - 100 = -51, 1
// gives -100, -3 gives -101, and 2147483647 gives 1073741823 - 100. A leading '+' is accepted. A
// missing '%', inner spaces, no digits, or a value outside 32-bit int all give null.
TEST(SignalDbm, PercentToDbm) {
  struct Case {
    const char* value;
    std::optional<std::int32_t> dbm;
  } cases[] = {
      {"80%", -60},
      {"99%", -51},
      {"0%", -100},
      {"100%", -50},
      {"1%", -100},
      {"-3%", -101},
      {"+40%", -80},
      {"%", std::nullopt},
      {"80", std::nullopt},
      {"8 0%", std::nullopt},
      {"+%", std::nullopt},
      {"2147483647%", 1073741723},
      {"2147483648%", std::nullopt},
      {"-2147483648%", -1073741924},
  };
  for (const auto& c : cases) EXPECT_EQ(net::signal_dbm_from(c.value), c.dbm) << c.value;
}

// Returns a pointer into the list at the first entry whose is_wifi flag is set, judged by the flag
// and not the name, or nullptr when none is flagged.
TEST(WifiInterface, FirstFlaggedInterfaceOnly) {
  std::vector<velto::collectors::NetworkInterface> list(3);
  list[0].name = "Ethernet";
  list[1].name = "WLAN";  // a wireless adapter by another name is not flagged
  list[2].name = "Wi-Fi";
  list[2].is_wifi = true;
  EXPECT_EQ(net::first_wifi_interface(list), &list[2]);
  list[2].is_wifi = false;
  EXPECT_EQ(net::first_wifi_interface(list), nullptr);
}
