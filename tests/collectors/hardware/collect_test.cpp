// The hardware collector end to end: the fake powershell answers the Plug and Play
// listings through the real command runner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fixture_file.h"
#include "support/log_capture.h"
#include "collectors/hardware/mod.h"
#include "support/fake_programs.h"

namespace velto::collectors {
namespace {

using test_support::fixture_text;
using test_support::LogCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::vector<std::string> kTargets = {"velto_diagnostic_lib::collectors",
                                           "velto_diagnostic_lib::collectors::hardware::windows"};
// Captured lines have the form "level target: message", so this is the single line one parse
// failure produces.
constexpr const char* kWarning =
    "warning velto_diagnostic_lib::collectors::hardware::windows: "
    "hardware/windows: failed to parse PnP JSON";

// This is the argument list each PowerShell call is expected to receive, script text last.
std::vector<std::string> script(const char* text) { return {"-NoProfile", "-Command", text}; }

TEST(HardwareCollector, ReadsThePnpListing) {
  velto::testing::FakePrograms fake;
  fake.answer("powershell", "Get-PnpDevice", fixture_text("hardware/pnp_devices.json"));
  LogCapture log(kTargets);
  const auto info = collect_hardware();
  // Only one call is made: a readable listing never triggers the fallback query.
  EXPECT_THAT(fake.calls("powershell"), ElementsAre(script(kPnpDeviceScript)));
  ASSERT_EQ(info.pci_devices.size(), 4u);  // the item with a null InstanceId is skipped
  // Vendor and device IDs are lowercase hex taken from the VEN_ and DEV_ parts of the instance ID.
  EXPECT_EQ(
      info.pci_devices[0],
      (PciDevice{"PCI\\VEN_10DE&DEV_1C82&SUBSYS_85AE1043&REV_A1\\4&2E8A5D3&0&0008", "Display",
                 "NVIDIA", "NVIDIA GeForce GTX 1050 Ti", "10de", "1c82", "OK", std::nullopt}));
  // Missing names become "Unknown" rather than empty.
  EXPECT_EQ(info.pci_devices[2].device, "Unknown");
  EXPECT_EQ(info.pci_devices[2].driver, "Unknown");
  EXPECT_EQ(info.pci_devices[3].vendor_id, "10ec");
  EXPECT_EQ(info.pci_devices[3].device_id, "0295");
  EXPECT_THAT(log.lines(), IsEmpty());
}

TEST(HardwareCollector, OneDeviceIsASingleObject) {
  velto::testing::FakePrograms fake;
  fake.answer("powershell", "Get-PnpDevice", fixture_text("hardware/pnp_one_device.json"));
  // A single device arrives as a JSON object rather than an array, and it is still read as a list
  // of one.
  const auto devices = read_hardware().pci_devices;
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].device, "VMware SVGA 3D");
  EXPECT_EQ(devices[0].vendor_id, "15ad");
}

TEST(HardwareCollector, FallbackListing) {
  struct Case {
    const char* name;
    std::string pnp_output;
    int pnp_exit;
    bool warning;
  };
  // A non-zero exit goes to the fallback silently, even when its output would parse. Exit 0 with
  // empty or unreadable output logs the warning first.
  const Case cases[] = {
      {"failure code: no warning", "", 1, false},
      {"failure code with output: no warning", "[]", 1, false},
      {"nothing printed: warning", "", 0, true},
      {"unreadable: warning", "Get-PnpDevice : not recognized", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    velto::testing::FakePrograms fake;
    fake.answer("powershell", "Get-PnpDevice", c.pnp_output, c.pnp_exit);
    fake.answer("powershell", "Win32_PnPEntity", fixture_text("hardware/pnp_entities.json"));
    LogCapture log(kTargets);
    const auto devices = read_hardware().pci_devices;
    // Both scripts run, listing first and fallback second, in every case.
    EXPECT_THAT(fake.calls("powershell"),
                ElementsAre(script(kPnpDeviceScript), script(kPnpEntityScript)));
    ASSERT_EQ(devices.size(), 2u);
    // Fallback devices have an empty class and no status, unlike entries from the listing.
    EXPECT_EQ(devices[0],
              (PciDevice{"PCI\\VEN_8086&DEV_3E92&SUBSYS_08741028&REV_00\\3&11583659&0&10", "",
                         "Intel Corporation", "Intel(R) UHD Graphics 630", "8086", "3e92",
                         std::nullopt, std::nullopt}));
    EXPECT_EQ(devices[1].device, "Unknown");
    if (c.warning) {
      EXPECT_THAT(log.lines(), ElementsAre(kWarning));
    } else {
      EXPECT_THAT(log.lines(), IsEmpty());
    }
  }
}

TEST(HardwareCollector, EmptyArrayKeepsAnEmptyListWithoutFallback) {
  velto::testing::FakePrograms fake;
  // "[]" with exit 0 is a valid empty listing, so the fallback is never called.
  fake.answer("powershell", "Get-PnpDevice", "[]\r\n");
  fake.answer("powershell", "Win32_PnPEntity", fixture_text("hardware/pnp_entities.json"));
  EXPECT_THAT(read_hardware().pci_devices, IsEmpty());
  EXPECT_EQ(fake.calls("powershell").size(), 1u);
}

TEST(HardwareCollector, FallbackThatFailsGivesNoDevicesSilently) {
  velto::testing::FakePrograms fake;
  fake.answer("powershell", "Get-PnpDevice", "", 1);
  // Broken fallback JSON gives an empty list and, unlike a bad first listing, no warning.
  fake.answer("powershell", "Win32_PnPEntity", "{broken", 0);
  LogCapture log(kTargets);
  EXPECT_THAT(read_hardware().pci_devices, IsEmpty());
  EXPECT_EQ(fake.calls("powershell").size(), 2u);
  EXPECT_THAT(log.lines(), IsEmpty());
}

TEST(HardwareCollector, NoPowershellAtAll) {
  velto::testing::FakePrograms fake;  // puts an empty folder first; no powershell anywhere
  const auto info = read_hardware();
  EXPECT_THAT(info.pci_devices, IsEmpty());
}

}  // namespace
}  // namespace velto::collectors
