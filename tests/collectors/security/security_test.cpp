// The security agents collector: its rules, and the probes against fixture programs
// (powershell, ninjarmm-cli) and temporary program-files folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "collectors/security/mod.h"
#include "collectors/security/rules.h"
#include "platform/search/search.h"
#include "support/fake_programs.h"

namespace sec = velto::collectors::security;
using velto::testing::set_env;
using velto::testing::unset_env;

// service_state_from_output trims white space and lower-cases the rest, including non-ASCII
// capitals as the last case shows. A missing, empty or blank output gives null.
TEST(SecurityRules, ServiceStateText) {
  struct Case {
    std::optional<std::string> output;
    std::optional<std::string> state;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {" \r\n", std::nullopt},
      {"Running\r\n", "running"},
      {"StartPending\r\n", "startpending"},
      {"\xC3\x84NDERUNG \xCE\xA3\r\n", "\xC3\xA4nderung \xCF\x83"},  // ÄNDERUNG Σ
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sec::service_state_from_output(c.output), c.state) << c.output.value_or("<none>");
  }
}

// Unlike the service state, a blank version stays an empty string; only a missing output is null.
TEST(SecurityRules, VersionKeepsEmptyText) {
  EXPECT_EQ(sec::version_from_output(std::nullopt), std::nullopt);
  EXPECT_EQ(sec::version_from_output(" \r\n"), "");
  EXPECT_EQ(sec::version_from_output("5.9.1234\r\n"), "5.9.1234");
}

// The service name is placed in single quotes inside a Get-Service call that silences errors and
// reads Status.
TEST(SecurityRules, ServiceScript) {
  EXPECT_EQ(sec::service_script("Duo Desktop"),
            "(Get-Service 'Duo Desktop' -ErrorAction SilentlyContinue).Status");
}

namespace {

// Each test gets a fresh temporary root with pf and pf86 folders. ProgramFiles and
// ProgramFiles(x86) point at them, so install checks see only folders that the test creates.
class Security : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    // The random suffix keeps runs from sharing or reusing each other's folders.
    root = std::filesystem::temp_directory_path() / ("velto-sec-" + std::to_string(seed()));
    std::filesystem::create_directories(root / "pf");
    std::filesystem::create_directories(root / "pf86");
    set_env("ProgramFiles", text(root / "pf"));
    set_env("ProgramFiles(x86)", text(root / "pf86"));
  }
  void TearDown() override {
    unset_env("ProgramFiles");
    unset_env("ProgramFiles(x86)");
    // The error_code overload keeps TearDown from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // u8string gives char8_t text in C++20, so its bytes are copied into a std::string.
  static std::string text(const std::filesystem::path& p) {
    auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
  }
  // A file named like the product's executable in a folder appended to PATH.
  void put_on_search_path(const std::string& name) {
    auto bin = root / "bin";
    std::filesystem::create_directories(bin);
#ifdef _WIN32
    std::ofstream(bin / (name + ".exe")) << "MZ";
    set_env("PATHEXT", ".COM;.EXE");
    // PATHEXT lets the search match the .exe suffix, and PATH entries on Windows are separated by
    // semicolons.
    set_env("PATH", velto::platform::env_var("PATH").value_or("") + ";" + text(bin));
#else
    std::ofstream(bin / name) << "#!/bin/sh\nexit 1\n";
    // owner_all makes the script executable, so a search for runnable programs can find it.
    std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
    set_env("PATH", velto::platform::env_var("PATH").value_or("") + ":" + text(bin));
#endif
  }
  // Members are destroyed in reverse order, so fakes is torn down last and puts PATH back after
  // the rest of the fixture is gone.
  velto::testing::FakePrograms fakes;  // first: it saves and restores PATH
  std::filesystem::path root;
};

}  // namespace

// With no scripted answers and empty program-files folders, both agents are not installed, not
// running, and have a null state and version. Their names are fixed text.
TEST_F(Security, NeitherProductPresent) {
  auto info = velto::collectors::collect_security();
  EXPECT_EQ(info.ninjaone.name, "NinjaOne RMM Agent");
  EXPECT_FALSE(info.ninjaone.installed);
  EXPECT_FALSE(info.ninjaone.running);
  EXPECT_EQ(info.ninjaone.service_state, std::nullopt);
  EXPECT_EQ(info.ninjaone.version, std::nullopt);  // ninjarmm-cli cannot start
  EXPECT_EQ(info.ninjaone.details, std::nullopt);
  EXPECT_EQ(info.duo_desktop.name, "Duo Desktop");
  EXPECT_FALSE(info.duo_desktop.installed);
  EXPECT_FALSE(info.duo_desktop.running);
  EXPECT_EQ(info.duo_desktop.service_state, std::nullopt);
  EXPECT_EQ(info.duo_desktop.version, std::nullopt);
}

// An agent folder under pf86 is enough for installed. "Stopped" lower-cases to "stopped" and
// leaves running false, and blank version output stays an empty string. Exactly one powershell
// call is made, with -NoProfile, -Command and the script.
TEST_F(Security, NinjaOneStoppedServiceAndBlankVersion) {
  fakes.answer("powershell", "Get-Service 'NinjaRMMAgent'", "Stopped\r\n");
  fakes.answer("ninjarmm-cli", "--version", "  \r\n");
  std::filesystem::create_directories(root / "pf86" / "NinjaRMMAgent");
  auto status = sec::probe_ninjaone();
  EXPECT_TRUE(status.installed);
  EXPECT_EQ(status.service_state, "stopped");
  EXPECT_FALSE(status.running);  // no process named like NinjaRMM runs here
  EXPECT_EQ(status.version, "");
  auto calls = fakes.calls("powershell");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{
                          "-NoProfile", "-Command",
                          "(Get-Service 'NinjaRMMAgent' -ErrorAction SilentlyContinue).Status"}));
}

// running is true here from the "Running" service state, even though no matching process exists.
TEST_F(Security, NinjaOneRunningServiceAndVersion) {
  fakes.answer("powershell", "Get-Service 'NinjaRMMAgent'", "Running\r\n");
  fakes.answer("ninjarmm-cli", "--version", "5.9.1234\r\n");
  auto status = sec::probe_ninjaone();
  EXPECT_TRUE(status.running);
  EXPECT_EQ(status.service_state, "running");
  EXPECT_EQ(status.version, "5.9.1234");
}

// An executable of that name on PATH marks the agent installed when no program-files folder
// exists.
TEST_F(Security, NinjaOneFoundOnlyOnTheSearchPath) {
  put_on_search_path("ninjarmm-cli");
  EXPECT_TRUE(sec::probe_ninjaone().installed);
}

// The probe first asks for the service name without a space. With no answer for it, the probe asks
// again under the spaced name and uses that answer. No version is probed, so version stays null.
TEST_F(Security, DuoServiceUnderItsSecondName) {
  fakes.answer("powershell", "Get-Service 'Duo Desktop'", "Running\r\n");
  std::filesystem::create_directories(root / "pf" / "Duo Security" / "Duo Desktop");
  auto status = sec::probe_duo_desktop();
  EXPECT_TRUE(status.installed);
  EXPECT_EQ(status.service_state, "running");
  EXPECT_TRUE(status.running);
  EXPECT_EQ(status.version, std::nullopt);
  auto calls = fakes.calls("powershell");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0][2], "(Get-Service 'DuoDesktop' -ErrorAction SilentlyContinue).Status");
  EXPECT_EQ(calls[1][2], "(Get-Service 'Duo Desktop' -ErrorAction SilentlyContinue).Status");
}

// Only the 64-bit program-files folder counts for this agent, but a duo_desktop_cef executable on
// PATH is enough by itself.
TEST_F(Security, DuoUnderX86OnlyIsNotInstalled) {
  std::filesystem::create_directories(root / "pf86" / "Duo Security" / "Duo Desktop");
  EXPECT_FALSE(sec::probe_duo_desktop().installed);
  put_on_search_path("duo_desktop_cef");
  EXPECT_TRUE(sec::probe_duo_desktop().installed);
}

// process_running matches a case-sensitive substring of running executables' names. The test
// binary finds its own name but not the upper-case form.
TEST(ProcessRunning, CaseSensitiveSubstringOfTheExecutableName) {
  EXPECT_TRUE(sec::process_running("velto_security_test"));
  EXPECT_FALSE(sec::process_running("VELTO_SECURITY_TEST"));
}
