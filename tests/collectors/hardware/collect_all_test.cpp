// The four PowerShell-fed sections as the collection run assembles them, with the start
// lines logged once by the run and no other line from these collectors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "collectors/collect.h"
#include "support/fixture_file.h"
#include "support/log_capture.h"
#include "support/fake_programs.h"

namespace velto::collectors {
namespace {

using test_support::fixture_text;
using test_support::LogCapture;
using ::testing::IsEmpty;

TEST(CollectAll, HardwareVideoServicesAndPrintingSections) {
  velto::testing::FakePrograms fake;
  // Each answer is keyed by a text found in the PowerShell script. "Get-Service Spooler" and
  // "Get-Service |" tell the spooler query apart from the full service listing.
  fake.answer("powershell", "Get-PnpDevice", fixture_text("hardware/pnp_devices.json"));
  fake.answer("powershell", "Win32_VideoController", fixture_text("video/controllers.json"));
  fake.answer("powershell", "Get-Service Spooler", "Running\r\n");
  fake.answer("powershell", "Get-Service |", fixture_text("services/services.json"));
  fake.answer("powershell", "Get-Printer", fixture_text("printing/printers.json"));
  fake.answer("powershell", "Win32_Printer", "Microsoft Print to PDF\r\n");

  // The other collectors probe the network and installed agents; they have tests of their own.
  CollectorTable table = default_collector_table();
  // Replacing these three entries with defaults keeps the run from probing the real machine.
  table.network = [] { return default_network(); };
  table.vpn = [] { return default_vpn(); };
  table.security = [] { return default_security(); };

  LogCapture log({"velto_diagnostic_lib::collectors",
                  "velto_diagnostic_lib::collectors::hardware::windows",
                  "velto_diagnostic_lib::collectors::video::windows",
                  "velto_diagnostic_lib::collectors::services::windows",
                  "velto_diagnostic_lib::collectors::printing::windows"});
  const auto report = collect_all(table);

  EXPECT_THAT(report.errors, IsEmpty());
  EXPECT_EQ(report.hardware.pci_devices.size(), 4u);
  // The thread count comes from the machine itself, not from PowerShell, so only a positive value
  // is checked.
  EXPECT_GT(report.hardware.cpu.threads, 0u);
  EXPECT_EQ(report.video.gpus.size(), 2u);
  EXPECT_EQ(report.services.total_count, 7u);
  EXPECT_EQ(report.services.running_count, 2u);
  EXPECT_TRUE(report.printing.spooler_running);
  EXPECT_EQ(report.printing.printers.size(), 4u);
  EXPECT_EQ(report.printing.default_printer, "Microsoft Print to PDF");

  const auto lines = log.lines();
  // Each section's start line is logged by collect_all exactly once.
  for (const char* name : {"hardware", "video", "services", "printing"}) {
    const std::string start =
        std::string("info velto_diagnostic_lib::collectors: collect_all: collecting ") + name +
        " info";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), start), 1) << start;
  }
  for (const auto& line : lines) {
    // The text "::windows:" would appear in any line logged by the per-platform collectors, so no
    // line may contain it.
    EXPECT_EQ(line.find("::windows:"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace velto::collectors
