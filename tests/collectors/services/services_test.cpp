// Services: state names, item parsing, counts and the two warnings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "collectors/services/mod.h"

namespace velto::collectors {
namespace {

using nlohmann::json;
using test_support::LogCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The target the warnings are logged under, matched together with its parent target by LogCapture.
constexpr const char* kTarget = "velto_diagnostic_lib::collectors::services::windows";

// service_status_name accepts only JSON integers from 1 to 7. Zero, 8, negatives, 4.0, 4e0,
// strings, null, booleans and the largest unsigned 64-bit value all give "unknown". A null
// pointer, meaning no Status member, gives "unknown" too.
TEST(ServiceStatus, OnlyTheIntegersOneToSevenHaveNames) {
  struct Case {
    const char* status;
    const char* name;
  };
  const Case cases[] = {
      {"1", "stopped"},
      {"2", "start_pending"},
      {"3", "stop_pending"},
      {"4", "running"},
      {"5", "continue_pending"},
      {"6", "pause_pending"},
      {"7", "paused"},
      {"0", "unknown"},
      {"8", "unknown"},
      {"-4", "unknown"},
      {"4.0", "unknown"},
      {"4e0", "unknown"},
      {"\"Running\"", "unknown"},
      {"null", "unknown"},
      {"true", "unknown"},
      {"18446744073709551615", "unknown"},
  };
  for (const auto& c : cases) {
    const auto value = json::parse(c.status);
    EXPECT_EQ(service_status_name(&value), c.name) << c.status;
  }
  EXPECT_EQ(service_status_name(nullptr), "unknown");
}

// parse_service gives a unit for every item shown, even a bare number, with "system" as the last
// field. Keys are matched case-sensitively, so lower-case name and status are ignored. A Name or
// DisplayName that is not a string becomes empty.
TEST(ParseService, EveryItemGivesAUnit) {
  EXPECT_EQ(
      parse_service(json::parse(R"({"Name":"Spooler","DisplayName":"Print Spooler","Status":4})")),
      (ServiceUnit{"Spooler", "running", "Print Spooler", "system"}));
  EXPECT_EQ(parse_service(json::parse(R"({"Name":"W32Time","Status":1})")),
            (ServiceUnit{"W32Time", "stopped", "", "system"}));
  EXPECT_EQ(parse_service(json::parse(R"({"DisplayName":"No name","Status":7})")),
            (ServiceUnit{"", "paused", "No name", "system"}));
  EXPECT_EQ(parse_service(json::parse(R"({"Name":null,"DisplayName":5})")),
            (ServiceUnit{"", "unknown", "", "system"}));
  EXPECT_EQ(parse_service(json::parse("42")), (ServiceUnit{"", "unknown", "", "system"}));
  EXPECT_EQ(parse_service(json::parse(R"({"name":"x","status":4})")),
            (ServiceUnit{"", "unknown", "", "system"}));
}

// Only units whose status maps to running are counted, so the string "Running" is not. That leaves
// a and c, giving 2 of 5 units. The null item still becomes a unit, at index 3.
TEST(ServicesFrom, CountsRunningUnits) {
  LogCapture log({kTarget, "velto_diagnostic_lib::collectors"});
  const auto info = services_from(
      R"([{"Name":"a","Status":4},{"Name":"b","Status":"Running"},{"Name":"c","Status":4},null,{"Name":"d","Status":1}])");
  EXPECT_EQ(info.units.size(), 5u);
  EXPECT_EQ(info.total_count, 5u);
  EXPECT_EQ(info.running_count, 2u);
  EXPECT_EQ(info.failed_count, 0u);
  EXPECT_THAT(info.failed_units, IsEmpty());
  EXPECT_EQ(info.units[3], (ServiceUnit{"", "unknown", "", "system"}));
  EXPECT_THAT(log.lines(), IsEmpty());
}

// A missing output means the runner failed and gives the run warning. Empty or non-JSON text gives
// the parse warning, and each failure leaves a default ServicesInfo. A lone object counts as one
// unit, and an empty array gives none, without a warning.
TEST(ServicesFrom, ListingOutcomes) {
  struct Case {
    const char* name;
    std::optional<std::string> output;
    std::uint64_t total;
    const char* warning;
  };
  const Case cases[] = {
      {"runner failed", std::nullopt, 0, "services/windows: failed to run Get-Service"},
      {"empty output", "", 0, "services/windows: failed to parse JSON"},
      {"not JSON", "Get-Service : access denied", 0, "services/windows: failed to parse JSON"},
      {"one service as an object", R"({"Name":"Spooler","DisplayName":"Print Spooler","Status":4})",
       1, nullptr},
      {"empty array", "[]", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log({kTarget, "velto_diagnostic_lib::collectors"});
    const auto info = services_from(c.output);
    EXPECT_EQ(info.total_count, c.total);
    EXPECT_EQ(info.units.size(), c.total);
    EXPECT_EQ(info.failed_count, 0u);
    if (c.warning) {
      EXPECT_EQ(info, ServicesInfo{});
      EXPECT_THAT(log.lines(), ElementsAre(std::string("warning ") + kTarget + ": " + c.warning));
    } else {
      EXPECT_THAT(log.lines(), IsEmpty());
    }
  }
}

}  // namespace
}  // namespace velto::collectors
