// The printing collector end to end: three queries through the fake powershell.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fixture_file.h"
#include "support/log_capture.h"
#include "collectors/printing/mod.h"
#include "support/fake_programs.h"

namespace velto::collectors {
namespace {

using test_support::fixture_text;
using test_support::LogCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Logger target for the Windows printing code's warnings; each capture listens on it and on the
// collectors logger.
constexpr const char* kTarget = "velto_diagnostic_lib::collectors::printing::windows";

// Every query is expected as powershell -NoProfile -Command followed by the script text.
std::vector<std::string> script(const char* text) { return {"-NoProfile", "-Command", text}; }

// Each fake answer is picked by a substring of the script. The three queries must run in the order
// spooler, printers, default printer. Printer status codes map to states, spooler_version stays
// null, and nothing is logged.
TEST(PrintingCollector, SpoolerPrintersAndDefault) {
  velto::testing::FakePrograms fake;
  fake.answer("powershell", "Get-Service Spooler", "Running\r\n");
  fake.answer("powershell", "Get-Printer", fixture_text("printing/printers.json"));
  fake.answer("powershell", "Win32_Printer", "HP LaserJet M404\r\n");
  LogCapture log({kTarget, "velto_diagnostic_lib::collectors"});
  const auto info = collect_printing();
  EXPECT_THAT(fake.calls("powershell"),
              ElementsAre(script(kSpoolerScript), script(kGetPrinterScript),
                          script(kDefaultPrinterScript)));
  EXPECT_TRUE(info.spooler_running);
  EXPECT_EQ(info.spooler_version, std::nullopt);
  EXPECT_THAT(info.printers,
              ElementsAre(Printer{"HP LaserJet M404", "IP_192.168.1.50", "normal", true,
                                  "HP Universal Printing PCL 6"},
                          Printer{"Microsoft Print to PDF", "PORTPROMPT:", "paused", false,
                                  "Microsoft Print To PDF"},
                          Printer{"Jammed", std::nullopt, "paper_jam", false, std::nullopt},
                          Printer{"Odd", std::nullopt, "unknown", false, std::nullopt}));
  EXPECT_EQ(info.default_printer, "HP LaserJet M404");
  EXPECT_THAT(info.recent_errors, IsEmpty());
  EXPECT_THAT(info.error_log, IsEmpty());
  EXPECT_THAT(info.access_log, IsEmpty());
  EXPECT_THAT(log.lines(), IsEmpty());
}

// A stopped spooler, an empty printer listing and a blank default add up to exactly the default
// PrintingInfo. The empty listing's JSON failure logs one warning.
TEST(PrintingCollector, NoPrinterInstalled) {
  velto::testing::FakePrograms fake;
  fake.answer("powershell", "Get-Service Spooler", "Stopped\r\n");
  fake.answer("powershell", "Get-Printer", "");
  fake.answer("powershell", "Win32_Printer", "");
  LogCapture log({kTarget, "velto_diagnostic_lib::collectors"});
  const auto info = collect_printing();
  EXPECT_EQ(info, PrintingInfo{});
  EXPECT_EQ(fake.calls("powershell").size(), 3u);  // the warning does not stop the last query
  EXPECT_THAT(log.lines(), ElementsAre(std::string("warning ") + kTarget +
                                       ": printing/windows: failed to parse JSON"));
}

// With a non-zero exit code every output is ignored, even when it would parse, and no warning is
// logged.
TEST(PrintingCollector, QueriesThatFailAreSilent) {
  velto::testing::FakePrograms fake;
  fake.answer("powershell", "Get-Service Spooler", "Running\r\n", 1);
  fake.answer("powershell", "Get-Printer", R"({"Name":"x"})", 1);
  fake.answer("powershell", "Win32_Printer", "x\r\n", 1);
  LogCapture log({kTarget, "velto_diagnostic_lib::collectors"});
  EXPECT_EQ(collect_printing(), PrintingInfo{});
  EXPECT_THAT(log.lines(), IsEmpty());
}

TEST(PrintingCollector, OnePrinterAndWhiteSpaceDefault) {
  velto::testing::FakePrograms fake;
  // The spooler check ignores case. A single JSON object counts as one printer, and its null
  // status means normal and accepting.
  fake.answer("powershell", "Get-Service Spooler", "RUNNING");
  fake.answer("powershell", "Get-Printer",
              R"({"Name":"Only","PortName":"USB001","PrinterStatus":null,"DriverName":"Generic"})"
              "\r\n");
  // A default printer that is only white space is reported as none.
  fake.answer("powershell", "Win32_Printer", " \r\n");
  const auto info = collect_printing();
  EXPECT_TRUE(info.spooler_running);
  EXPECT_THAT(info.printers, ElementsAre(Printer{"Only", "USB001", "normal", true, "Generic"}));
  EXPECT_EQ(info.default_printer, std::nullopt);
}

}  // namespace
}  // namespace velto::collectors
