// The services collector end to end through the fake powershell and the real command runner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fixture_file.h"
#include "support/log_capture.h"
#include "collectors/services/mod.h"
#include "support/fake_programs.h"

namespace velto::collectors {
namespace {

using test_support::fixture_text;
using test_support::LogCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The target the services collector logs its warnings under. LogCapture keeps lines from this
// target and its parent.
constexpr const char* kTarget = "velto_diagnostic_lib::collectors::services::windows";

// The fixture listing is returned for the single Get-Service call. Units keep listing order, and
// numeric statuses map to names. A missing name or display name becomes empty, and a status given
// as a word becomes "unknown".
TEST(ServicesCollector, EveryListedService) {
  velto::testing::FakePrograms fake;
  fake.answer("powershell", "Get-Service", fixture_text("services/services.json"));
  LogCapture log({kTarget, "velto_diagnostic_lib::collectors"});
  const auto info = collect_services();
  EXPECT_THAT(fake.calls("powershell"),
              ElementsAre(std::vector<std::string>{"-NoProfile", "-Command", kGetServiceScript}));
  EXPECT_THAT(info.units,
              ElementsAre(ServiceUnit{"AudioSrv", "running", "Windows Audio", "system"},
                          ServiceUnit{"BITS", "stopped", "Background Intelligent Transfer Service",
                                      "system"},
                          ServiceUnit{"Spooler", "running", "Print Spooler", "system"},
                          ServiceUnit{"wuauserv", "start_pending", "Windows Update", "system"},
                          ServiceUnit{"PausedSvc", "paused", "", "system"},
                          ServiceUnit{"", "unknown", "Nameless", "system"},
                          ServiceUnit{"WordState", "unknown", "State as a word", "system"}));
  // Only the two "running" units count as running; start_pending and paused do not. Nothing is
  // counted as failed, and nothing is logged.
  EXPECT_EQ(info.total_count, 7u);
  EXPECT_EQ(info.running_count, 2u);
  EXPECT_EQ(info.failed_count, 0u);
  EXPECT_THAT(info.failed_units, IsEmpty());
  EXPECT_THAT(log.lines(), IsEmpty());
}

// A single service arrives as a bare object rather than an array, and it still gives one unit.
TEST(ServicesCollector, OneServiceAsAnObject) {
  velto::testing::FakePrograms fake;
  fake.answer("powershell", "Get-Service", fixture_text("services/one_service.json"));
  const auto info = collect_services();
  EXPECT_EQ(info.total_count, 1u);
  EXPECT_EQ(info.running_count, 1u);
}

// A nonzero exit code counts as a failed run even when the output is valid JSON. Exit 0 with no
// output fails as a parse. Both give an empty ServicesInfo and exactly one line of the form
// "warning <target>: <message>".
TEST(ServicesCollector, Failures) {
  struct Case {
    const char* name;
    std::string output;
    int exit_code;
    const char* warning;
  };
  const Case cases[] = {
      {"failure code", "[]", 1, "services/windows: failed to run Get-Service"},
      {"no output", "", 0, "services/windows: failed to parse JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fake for each case keeps answers and recorded calls from carrying over.
    velto::testing::FakePrograms fake;
    fake.answer("powershell", "Get-Service", c.output, c.exit_code);
    LogCapture log({kTarget, "velto_diagnostic_lib::collectors"});
    EXPECT_EQ(collect_services(), ServicesInfo{});
    EXPECT_THAT(log.lines(), ElementsAre(std::string("warning ") + kTarget + ": " + c.warning));
  }
}

}  // namespace
}  // namespace velto::collectors
