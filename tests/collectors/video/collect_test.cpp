// The video collector end to end through the fake powershell and the real command runner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fixture_file.h"
#include "support/log_capture.h"
#include "collectors/video/mod.h"
#include "support/fake_programs.h"

namespace velto::collectors {
namespace {

using test_support::fixture_text;
using test_support::LogCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Captures the parent collectors target as well as the video one, so a warning logged under either
// target appears.
const std::vector<std::string> kTargets = {"velto_diagnostic_lib::collectors",
                                           "velto_diagnostic_lib::collectors::video::windows"};

// Controllers keep listing order. Vendor and device ids are lower-cased from the VEN_ and DEV_
// parts of the device id. driver_info has a Driver line first when there is a driver version, then
// VRAM in whole MB. A root device id gives empty ids.
TEST(VideoCollector, ControllersInListingOrder) {
  velto::testing::FakePrograms fake;
  fake.answer("powershell", "Win32_VideoController", fixture_text("video/controllers.json"));
  LogCapture log(kTargets);
  const auto info = collect_video();
  EXPECT_THAT(fake.calls("powershell"), ElementsAre(std::vector<std::string>{
                                            "-NoProfile", "-Command", kVideoControllerScript}));
  EXPECT_THAT(info.gpus,
              ElementsAre(Gpu{"NVIDIA GeForce GTX 1050 Ti",
                              "PCI\\VEN_10DE&DEV_1C82&SUBSYS_85AE1043&REV_A1\\4&2E8A5D3&0&0008",
                              "10de",
                              "1c82",
                              "31.0.15.3623",
                              {"Driver: 31.0.15.3623", "VRAM: 4095 MB"}},
                          Gpu{"Microsoft Basic Display Adapter",
                              "ROOT\\BasicDisplay\\0000",
                              "",
                              "",
                              std::nullopt,
                              {"VRAM: 0 MB"}}));
  EXPECT_THAT(log.lines(), IsEmpty());
}

// A lone controller arrives as a bare object rather than an array and still gives one GPU.
TEST(VideoCollector, OneControllerAsAnObject) {
  velto::testing::FakePrograms fake;
  fake.answer("powershell", "Win32_VideoController", fixture_text("video/one_controller.json"));
  const auto info = collect_video();
  ASSERT_EQ(info.gpus.size(), 1u);
  EXPECT_EQ(info.gpus[0].vendor_id, "8086");
  EXPECT_EQ(info.gpus[0].device_id, "3e92");
  EXPECT_THAT(info.gpus[0].driver_info, ElementsAre("Driver: 27.20.100.8681", "VRAM: 1024 MB"));
}

// Unlike the services collector, a nonzero exit here ignores the output and logs nothing. Empty or
// blank output with exit 0 logs the single parse warning. Every case ends with no GPUs.
TEST(VideoCollector, FailuresGiveNoGpus) {
  struct Case {
    const char* name;
    std::string output;
    int exit_code;
    bool warning;
  };
  const Case cases[] = {
      {"failure code", R"({"Name":"ignored"})", 1, false},
      {"no output", "", 0, true},
      {"white space only", "\r\n", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    velto::testing::FakePrograms fake;
    fake.answer("powershell", "Win32_VideoController", c.output, c.exit_code);
    LogCapture log(kTargets);
    EXPECT_THAT(collect_video().gpus, IsEmpty());
    if (c.warning) {
      EXPECT_THAT(log.lines(),
                  ElementsAre("warning velto_diagnostic_lib::collectors::video::windows: "
                              "video/windows: failed to parse WMI JSON"));
    } else {
      EXPECT_THAT(log.lines(), IsEmpty());
    }
  }
}

}  // namespace
}  // namespace velto::collectors
