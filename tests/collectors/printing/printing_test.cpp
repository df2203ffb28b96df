// Printing: printer parsing, the spooler test, the default printer and the warning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "collectors/printing/mod.h"

namespace velto::collectors {
namespace {

using nlohmann::json;
using test_support::LogCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Logger target whose warnings the listing cases below expect.
constexpr const char* kTarget = "velto_diagnostic_lib::collectors::printing::windows";

// Integer codes 0 to 7 name a state, and only code 0 accepts jobs. Other non-negative integers
// such as 8 and 4096 give "unknown". A negative or fractional code (even 1.0), a string, null or a
// missing key all give normal and accepting.
TEST(ParsePrinter, StatusGivesStateAndAccepting) {
  struct Case {
    const char* status;  // JSON text of PrinterStatus, or nullptr for a missing key
    const char* state;
    bool accepting;
  };
  const Case cases[] = {
      {"0", "normal", true},       {"1", "paused", false},
      {"2", "error", false},       {"3", "pending_deletion", false},
      {"4", "paper_jam", false},   {"5", "paper_out", false},
      {"6", "manual_feed", false}, {"7", "paper_problem", false},
      {"8", "unknown", false},     {"4096", "unknown", false},
      {nullptr, "normal", true},   {"null", "normal", true},
      {"-1", "normal", true},      {"1.5", "normal", true},
      {"1.0", "normal", true},     {"\"Paused\"", "normal", true},
  };
  for (const auto& c : cases) {
    json item = {{"Name", "HP"}};
    // A "null" literal stores an explicit JSON null under the key, unlike the nullptr case, which
    // leaves the key out.
    if (c.status) item["PrinterStatus"] = json::parse(c.status);
    const auto printer = parse_printer(item);
    ASSERT_TRUE(printer) << item.dump();
    EXPECT_EQ(printer->state, c.state) << item.dump();
    EXPECT_EQ(printer->accepting, c.accepting) << item.dump();
  }
}

// Absent or null port and driver become nullopt. A missing or null Name, or an item that is not an
// object, gives no printer at all.
TEST(ParsePrinter, Fields) {
  EXPECT_EQ(
      parse_printer(json::parse(
          R"({"Name":"HP LaserJet","PortName":"IP_10.0.0.5","PrinterStatus":0,"DriverName":"HP Universal"})")),
      (Printer{"HP LaserJet", "IP_10.0.0.5", "normal", true, "HP Universal"}));
  EXPECT_EQ(parse_printer(json::parse(R"({"Name":"PDF","PortName":null})")),
            (Printer{"PDF", std::nullopt, "normal", true, std::nullopt}));
  EXPECT_FALSE(parse_printer(json::parse(R"({"PortName":"LPT1:"})")));
  EXPECT_FALSE(parse_printer(json::parse(R"({"Name":null})")));
  EXPECT_FALSE(parse_printer(json::parse(R"(["Name"])")));
}

// The output is trimmed, Unicode white space included, then compared with "running" ignoring ASCII
// case. Punctuation, inner spaces, empty text and no output all give false.
TEST(Spooler, RunningWithoutRegardToAsciiCase) {
  struct Case {
    std::optional<std::string> output;
    bool running;
  };
  const Case cases[] = {
      {"Running\r\n", true},
      {"running", true},
      {"  RUNNING \n", true},
      {"\xC2\xA0Running\xE2\x80\x83", true},  // Unicode white space trims too
      {"Stopped\r\n", false},
      {"Running.", false},
      {"Run ning", false},
      {"", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spooler_running_from(c.output), c.running) << c.output.value_or("<none>");
  }
}

// Only outer white space is trimmed, so an inner CRLF between two names stays. Text that trims to
// nothing gives null.
TEST(DefaultPrinter, TrimmedAndNullWhenEmpty) {
  EXPECT_EQ(default_printer_from("Microsoft Print to PDF\r\n"), "Microsoft Print to PDF");
  EXPECT_EQ(default_printer_from("A\r\nB\r\n"), "A\r\nB");
  EXPECT_EQ(default_printer_from(" \r\n\t"), std::nullopt);
  EXPECT_EQ(default_printer_from(""), std::nullopt);
  EXPECT_EQ(default_printer_from(std::nullopt), std::nullopt);
}

// No output from the runner gives no printers and no warning. Empty or cut-short JSON gives no
// printers and one warning. A lone object counts as one printer. Array items without a Name are
// dropped silently.
TEST(PrintersFrom, ListingOutcomes) {
  struct Case {
    const char* name;
    std::optional<std::string> output;
    std::vector<std::string> names;
    bool warning;
  };
  const Case cases[] = {
      {"runner failed", std::nullopt, {}, false},
      {"no printers: empty output", "", {}, true},
      {"cut short", R"([{"Name":"a"})", {}, true},
      {"one printer as an object",
       R"({"Name":"only","PrinterStatus":0})"
       "\r\n",
       {"only"},
       false},
      {"items without a name dropped",
       R"([{"Name":"a"},{"PortName":"x"},{"Name":"c"}])",
       {"a", "c"},
       false},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE labels failures with the case name. A fresh capture per case keeps one case's
    // warning out of the next.
    SCOPED_TRACE(c.name);
    LogCapture log({kTarget, "velto_diagnostic_lib::collectors"});
    std::vector<std::string> names;
    for (const auto& printer : printers_from(c.output)) names.push_back(printer.name);
    EXPECT_EQ(names, c.names);
    if (c.warning) {
      EXPECT_THAT(log.lines(), ElementsAre(std::string("warning ") + kTarget +
                                           ": printing/windows: failed to parse JSON"));
    } else {
      EXPECT_THAT(log.lines(), IsEmpty());
    }
  }
}

}  // namespace
}  // namespace velto::collectors
