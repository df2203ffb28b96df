// The VPN collector's rules: candidate paths, process names, line splitting, route filter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "collectors/vpn/rules.h"

namespace vpn = velto::collectors::vpn;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Folder candidates go base by base, each base giving the same two product folders in the same
// order, joined with the given separator. Agent candidates are only three: both folders under the
// first base and only the first folder under the second, each with vpnagentd.exe appended.
TEST(VpnCandidates, FoldersAndAgentsInProbeOrder) {
  EXPECT_THAT(
      vpn::anyconnect_folder_candidates("C:\\Program Files", "C:\\Program Files (x86)", '\\'),
      ElementsAre("C:\\Program Files\\Cisco\\Cisco AnyConnect Secure Mobility Client",
                  "C:\\Program Files\\Cisco\\Cisco Secure Client",
                  "C:\\Program Files (x86)\\Cisco\\Cisco AnyConnect Secure Mobility Client",
                  "C:\\Program Files (x86)\\Cisco\\Cisco Secure Client"));
  EXPECT_THAT(vpn::agent_candidates("P", "Q", '\\'),
              ElementsAre("P\\Cisco\\Cisco AnyConnect Secure Mobility Client\\vpnagentd.exe",
                          "P\\Cisco\\Cisco Secure Client\\vpnagentd.exe",
                          "Q\\Cisco\\Cisco AnyConnect Secure Mobility Client\\vpnagentd.exe"));
}

// nullopt adds nothing. A path already in the list is skipped only on an exact, case-sensitive
// match, so "C:\\A" is not added again but "c:\\a" is appended.
TEST(VpnCandidates, SearchPathHitIsAddedOnce) {
  std::vector<std::string> paths = {"C:\\A"};
  vpn::add_search_path_hit(paths, std::nullopt);
  vpn::add_search_path_hit(paths, "C:\\A");
  vpn::add_search_path_hit(paths, "c:\\a");  // the comparison is exact
  EXPECT_THAT(paths, ElementsAre("C:\\A", "c:\\a"));
}

// Names match whole and case-sensitively: upper-case spellings and a name with an extra suffix do
// not count, while csc_vpnui counts with no extension.
TEST(VpnProcesses, NamesThatCount) {
  struct Case {
    const char* name;
    bool counts;
  } cases[] = {
      {"vpnagentd.exe", true},  {"VPNAGENTD.EXE", false},  {"vpnagentd.exe.bak", false},
      {"vpnui.exe", true},      {"csc_vpnui", true},       {"VPNUI.EXE", false},
      {"aciseagent.exe", true}, {"ACISEAGENT.EXE", false}, {"explorer.exe", false},
  };
  for (const auto& c : cases) EXPECT_EQ(vpn::is_anyconnect_process(c.name), c.counts) << c.name;
}

TEST(VpnLines, NextNonemptyLineTrimsAndSkipsBlanks) {
  // The text mixes "\r\n" and "\n" endings, an empty line, a line of spaces and a tab, and Unicode
  // spaces (U+00A0, U+2003) around "second"; trimming removes those as well, and the last line
  // counts without a trailing newline.
  vpn::LineIterator lines("  first \r\n\r\n \t \n\u00A0second\u2003\nlast");
  EXPECT_EQ(vpn::next_nonempty_line(lines), "first");
  EXPECT_EQ(vpn::next_nonempty_line(lines), "second");
  EXPECT_EQ(vpn::next_nonempty_line(lines), "last");
  // Once the lines are used up, later calls keep returning nullopt.
  EXPECT_EQ(vpn::next_nonempty_line(lines), std::nullopt);
  EXPECT_EQ(vpn::next_nonempty_line(lines), std::nullopt);
}

TEST(VpnLines, TunNames) {
  // nullopt (no output) and output that is only a line break both give no names; each name is
  // trimmed at its ends, while inner spaces and '*' are kept.
  EXPECT_THAT(vpn::tun_names_from_output(std::nullopt), IsEmpty());
  EXPECT_THAT(vpn::tun_names_from_output("\r\n"), IsEmpty());
  EXPECT_THAT(vpn::tun_names_from_output("Ethernet 3\r\n  Local Area Connection* 12 \r\n\r\n"),
              ElementsAre("Ethernet 3", "Local Area Connection* 12"));
}

TEST(VpnRoutes, KeepsDefaultRoutesHeaderAndAdapterLines) {
  std::ifstream in(std::string(VELTO_TEST_FIXTURES) + "/vpn/route_print.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_THAT(
      vpn::filter_route_lines(text.str(), {"Ethernet 3"}),
      ElementsAre("Network Destination        Netmask          Gateway       Interface  Metric",
                  "0.0.0.0          0.0.0.0      192.0.2.1      192.0.2.10     25",
                  "0.0.0.0        128.0.0.0         On-link     10.10.0.5      2",
                  "Ethernet 3 route via tunnel   On-link   Ethernet 3"));
  // Adapter names are substrings, case-sensitive; several names each count.
  EXPECT_THAT(vpn::filter_route_lines("a Cisco b\nx TAP y\nz cisco\n", {"Cisco", "TAP"}),
              ElementsAre("a Cisco b", "x TAP y"));
}
