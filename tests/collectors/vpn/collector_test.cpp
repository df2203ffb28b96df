// The VPN probes against fixture folders and fixture programs on a temporary search path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "collectors/vpn/mod.h"
#include "collectors/vpn/processes.h"
#include "collectors/vpn/temp_tree.h"
#include "platform/search/search.h"

namespace vpn = velto::collectors::vpn;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using velto::testing::set_env;

namespace {

// The expected paths are joined with the platform's own separator, so they compare equal to what
// the probes build on any platform.
const char kSep = velto::platform::path_separator();
// kAnyConnect and kSecureClient are the two folder suffixes below a program-files base; `in`
// prefixes them with a base to form the full expected path.
const std::string kAnyConnect =
    std::string("Cisco") + kSep + "Cisco AnyConnect Secure Mobility Client";
const std::string kSecureClient = std::string("Cisco") + kSep + "Cisco Secure Client";

// Reads a fixture in binary mode so Windows line endings ("\r\n") reach the parsers unchanged; the
// route and line-splitting expectations depend on them.
std::string fixture(const char* name) {
  std::ifstream in(std::string(VELTO_TEST_FIXTURES) + "/vpn/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every test gets fresh pf and pf86 folders and points ProgramFiles and ProgramFiles(x86) at them,
// so the folder and agent probes see only what the test places there; TearDown unsets both
// variables.
class Vpn : public ::testing::Test {
 protected:
  void SetUp() override {
    pf = tree.folder("pf");
    pf86 = tree.folder("pf86");
    set_env("ProgramFiles", tree.text(pf));
    set_env("ProgramFiles(x86)", tree.text(pf86));
  }
  void TearDown() override {
    velto::testing::unset_env("ProgramFiles");
    velto::testing::unset_env("ProgramFiles(x86)");
  }
  // Builds the expected text of base joined to rest by kSep; for example, in(pf86, kSecureClient)
  // is the text of the pf86 folder, then the separator, then the kSecureClient suffix.
  std::string in(const std::filesystem::path& base, const std::string& rest) {
    return tree.text(base) + kSep + rest;
  }
  // Members are built in declaration order and destroyed in reverse, so fakes is created before
  // tree and outlives it.
  velto::testing::FakePrograms fakes;  // first: it saves and restores PATH
  velto::testing::TempTree tree;
  // pf and pf86 are the absolute folders created in SetUp for the two bases.
  std::filesystem::path pf, pf86;
};

}  // namespace

// Nothing is placed under either base and no answers are registered on fakes, so every list is
// expected empty and the version unset; block_on drives the async collector to completion.
TEST_F(Vpn, NoClientAnywhere) {
  auto info = velto::runtime::block_on(vpn::collect_vpn_async());
  EXPECT_THAT(info.anyconnect_paths_found, IsEmpty());
  EXPECT_FALSE(info.anyconnect_installed);
  EXPECT_EQ(info.anyconnect_version, std::nullopt);
  EXPECT_THAT(info.tun_interfaces, IsEmpty());
  EXPECT_THAT(info.vpn_routes, IsEmpty());
}

// The agent sits in the second product folder under the x86 base. Folder discovery lists that
// folder and marks the client installed, but agent_candidates has no such entry for the second
// base, so the "9.9" output is never read and the version stays unset.
TEST_F(Vpn, SecureClientUnderX86IsFoundButHasNoAgentCandidate) {
  tree.program(std::filesystem::path("pf86") / "Cisco" / "Cisco Secure Client" / "vpnagentd.exe",
               "9.9\n");
  // collect_vpn, the blocking entry, is called here from the plain test thread; on a
  // single-threaded runtime it throws instead (see the last test).
  auto info = velto::collectors::collect_vpn();
  EXPECT_THAT(info.anyconnect_paths_found, ElementsAre(in(pf86, kSecureClient)));
  EXPECT_TRUE(info.anyconnect_installed);
  EXPECT_EQ(info.anyconnect_version, std::nullopt);
}

// Both variables point at pf, so the two bases are identical; the folder probe does not
// deduplicate, and the same folder is reported once per base.
TEST_F(Vpn, SameFolderForBothBasesIsListedTwice) {
  set_env("ProgramFiles(x86)", tree.text(pf));
  tree.folder(std::filesystem::path("pf") / "Cisco" / "Cisco AnyConnect Secure Mobility Client");
  EXPECT_THAT(vpn::find_anyconnect_paths(), ElementsAre(in(pf, kAnyConnect), in(pf, kAnyConnect)));
}

// No product folder exists under either base, so the only path found is the search-path hit: the
// full path of the executable itself, not a folder.
TEST_F(Vpn, AgentOnTheSearchPathOnly) {
  auto bin = tree.folder("bin");
#ifdef _WIN32
  // With nullopt, TempTree writes no output file, so this copy fails when run; only its presence
  // on PATH matters here.
  auto agent = tree.program(std::filesystem::path("bin") / "vpnagentd.exe", std::nullopt);
  set_env("PATHEXT", ".COM;.EXE");
  set_env("PATH", tree.text(bin) + ";" + velto::platform::env_var("PATH").value_or(""));
#else
  auto agent = tree.program(std::filesystem::path("bin") / "vpnagentd", std::nullopt);
  set_env("PATH", tree.text(bin) + ":" + velto::platform::env_var("PATH").value_or(""));
#endif
  auto paths = vpn::find_anyconnect_paths();
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], tree.text(agent));
}

// Agents are probed in candidate order: pf with the first folder, pf with the second, then pf86
// with the first. The first agent prints only whitespace, which counts as blank and is passed
// over. The second wins, so the third's "4.10" is never used.
TEST_F(Vpn, FirstAgentWithANonBlankVersionWins) {
  tree.program(std::filesystem::path("pf") / "Cisco" / "Cisco AnyConnect Secure Mobility Client" /
                   "vpnagentd.exe",
               " \r\n\t");
  tree.program(std::filesystem::path("pf") / "Cisco" / "Cisco Secure Client" / "vpnagentd.exe",
               "\r\nCisco Secure Client 5.1.2.42\r\nCopyright 2024\r\n");
  tree.program(std::filesystem::path("pf86") / "Cisco" / "Cisco AnyConnect Secure Mobility Client" /
                   "vpnagentd.exe",
               "4.10\n");
  // Only the ends are trimmed: the leading and trailing "\r\n" are removed, but the break between
  // the two inner lines stays, so a version can span several lines.
  EXPECT_EQ(vpn::read_anyconnect_version(), "Cisco Secure Client 5.1.2.42\r\nCopyright 2024");
}

// The first candidate has no output file and exits with status 1; a failing run counts as no
// answer, and the pf86 candidate is tried next.
TEST_F(Vpn, FailingAgentIsSkipped) {
  tree.program(std::filesystem::path("pf") / "Cisco" / "Cisco AnyConnect Secure Mobility Client" /
                   "vpnagentd.exe",
               std::nullopt);  // exits 1
  tree.program(std::filesystem::path("pf86") / "Cisco" / "Cisco AnyConnect Secure Mobility Client" /
                   "vpnagentd.exe",
               "4.10.07061\n");
  // The trailing newline of "4.10.07061\n" is trimmed away.
  EXPECT_EQ(vpn::read_anyconnect_version(), "4.10.07061");
}

TEST_F(Vpn, TunnelAdaptersAndTheirRoutes) {
  fakes.answer("powershell", "Get-NetAdapter", "Ethernet 3\r\n\r\n  \r\n");
  fakes.answer("route", "print", fixture("route_print.txt"));
  auto info = velto::runtime::block_on(vpn::collect_vpn_async());
  EXPECT_THAT(info.tun_interfaces, ElementsAre("Ethernet 3"));
  EXPECT_THAT(
      info.vpn_routes,
      ElementsAre("Network Destination        Netmask          Gateway       Interface  Metric",
                  "0.0.0.0          0.0.0.0      192.0.2.1      192.0.2.10     25",
                  "0.0.0.0        128.0.0.0         On-link     10.10.0.5      2",
                  "Ethernet 3 route via tunnel   On-link   Ethernet 3"));
  // The adapter listing runs twice, with the script unchanged; route once.
  auto calls = fakes.calls("powershell");
  // Only the first call's arguments are checked. The script keeps adapters whose description
  // matches one of four wildcard patterns (PowerShell -like, which ignores case) and prints just
  // their names, one per line.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_THAT(calls[0],
              ElementsAre("-NoProfile", "-Command",
                          "Get-NetAdapter | Where-Object { $_.InterfaceDescription -like '*TAP*' "
                          "-or $_.InterfaceDescription -like '*TUN*' -or "
                          "$_.InterfaceDescription -like '*Cisco*' -or "
                          "$_.InterfaceDescription -like '*VPN*' } | Select-Object -ExpandProperty "
                          "Name"));
  // route runs exactly once, with the single argument "print".
  EXPECT_THAT(fakes.calls("route"), ElementsAre(ElementsAre("print")));
}

// Output holding only a line break gives no adapters, so read_vpn_routes returns empty without
// starting route, even though an answer for route is registered.
TEST_F(Vpn, NoTunnelAdapterMeansRouteIsNotRun) {
  fakes.answer("powershell", "Get-NetAdapter", "\r\n");
  fakes.answer("route", "print", fixture("route_print.txt"));
  EXPECT_THAT(vpn::read_vpn_routes(), IsEmpty());
  EXPECT_THAT(fakes.calls("route"), IsEmpty());
}

// The fourth argument is the exit status; a status of 1 discards the output even though it names
// an adapter.
TEST_F(Vpn, FailingPowerShellGivesNoAdapters) {
  fakes.answer("powershell", "Get-NetAdapter", "Ethernet 3\r\n", 1);
  EXPECT_THAT(vpn::list_tun_interfaces(), IsEmpty());
}

// Runs against the real process list: the running test binary must appear by its bare file name,
// with ".exe" on Windows.
TEST(ProcessList, SeesThisTestProgram) {
  auto names = vpn::list_process_names();
#ifdef _WIN32
  const std::string self = "velto_vpn_tests.exe";
#else
  const std::string self = "velto_vpn_tests";
#endif
  EXPECT_THAT(names, ::testing::Contains(self));
}

// collect_vpn, the blocking entry, runs inside a coroutine on a current_thread runtime. Its
// std::runtime_error reaches the test through the use_future future, and shutdown is called after
// get has returned.
TEST(CollectVpn, RefusesASingleThreadedRunTime) {
  velto::runtime::Runtime runtime(velto::runtime::Flavor::current_thread);
  auto future = boost::asio::co_spawn(
      runtime.executor(),
      []() -> velto::runtime::Task<velto::collectors::VpnInfo> {
        co_return velto::collectors::collect_vpn();
      },
      boost::asio::use_future);
  EXPECT_THROW(future.get(), std::runtime_error);
  runtime.shutdown();
}
