// Video controllers: item parsing and the listing's outcomes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "collectors/video/mod.h"

namespace velto::collectors {
namespace {

using nlohmann::json;
using test_support::LogCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kTarget = "velto_diagnostic_lib::collectors::video::windows";

// Parses the text as JSON, then as a single controller item.
std::optional<Gpu> parse(const char* text) { return parse_video_controller(json::parse(text)); }

// AdapterRAM of 4293918720 bytes divided by 1048576 is exactly 4095, giving "VRAM: 4095 MB". The
// vendor and device ids are lower-cased from 10DE and 1C82.
TEST(ParseVideoController, FullItem) {
  const auto gpu = parse(
      R"({"Name":"NVIDIA GeForce GTX 1050 Ti","PNPDeviceID":"PCI\\VEN_10DE&DEV_1C82&SUBSYS_85AE1043&REV_A1",
          "DriverVersion":"31.0.15.3623","AdapterRAM":4293918720,"VideoProcessor":"NVIDIA","Status":"OK"})");
  ASSERT_TRUE(gpu);
  EXPECT_EQ(*gpu, (Gpu{"NVIDIA GeForce GTX 1050 Ti",
                       "PCI\\VEN_10DE&DEV_1C82&SUBSYS_85AE1043&REV_A1",
                       "10de",
                       "1c82",
                       "31.0.15.3623",
                       {"Driver: 31.0.15.3623", "VRAM: 4095 MB"}}));
}

// An item gives a GPU only when it is an object whose Name, with that exact case, is a JSON
// string. Null, missing, lower-case keys, arrays and bare strings give none.
TEST(ParseVideoController, NameMustBeText) {
  EXPECT_FALSE(parse(R"({"Name":null,"PNPDeviceID":"PCI\\VEN_1"})"));
  EXPECT_FALSE(parse(R"({"PNPDeviceID":"PCI\\VEN_1"})"));
  EXPECT_FALSE(parse(R"({"name":"lower-case key"})"));
  EXPECT_FALSE(parse(R"(["Name"])"));
  EXPECT_FALSE(parse(R"("Name")"));
}

// The ven_ and dev_ prefixes match in either case, and each id runs to the next & or to the end,
// so "PCI\VEN_12" gives vendor 12 and an empty device. A PNPDeviceID that is missing or not a
// string leaves the slot and both ids empty.
TEST(ParseVideoController, Identifiers) {
  struct Case {
    const char* item;
    const char* slot;
    const char* vendor;
    const char* device;
  };
  const Case cases[] = {
      {R"({"Name":"a","PNPDeviceID":"pci\\ven_8086&dev_3e92"})", "pci\\ven_8086&dev_3e92", "8086",
       "3e92"},
      {R"({"Name":"a","PNPDeviceID":"ROOT\\BasicDisplay\\0000"})", "ROOT\\BasicDisplay\\0000", "",
       ""},
      {R"({"Name":"a","PNPDeviceID":"PCI\\VEN_12"})", "PCI\\VEN_12", "12", ""},
      {R"({"Name":"a","PNPDeviceID":null})", "", "", ""},
      {R"({"Name":"a","PNPDeviceID":42})", "", "", ""},
      {R"({"Name":"a"})", "", "", ""},
  };
  for (const auto& c : cases) {
    const auto gpu = parse(c.item);
    ASSERT_TRUE(gpu) << c.item;
    EXPECT_EQ(gpu->pci_slot, c.slot) << c.item;
    EXPECT_EQ(gpu->vendor_id, c.vendor) << c.item;
    EXPECT_EQ(gpu->device_id, c.device) << c.item;
  }
}

// VRAM is the byte count divided by 1048576 and truncated: 1048575 gives 0, 1048576 gives 1, and
// the largest 64-bit value gives 2^44−1. Only integers from 0 to 2^64−1 yield a VRAM line.
// Negatives, 1048576.0, 1e7, a numeric string, 2^64 and null yield none. A DriverVersion that is
// not a string, such as 7, gives no driver.
TEST(ParseVideoController, DriverAndVramLines) {
  struct Case {
    const char* item;
    std::optional<std::string> driver;
    std::vector<std::string> info;
  };
  const Case cases[] = {
      {R"({"Name":"a","AdapterRAM":1048575})", std::nullopt, {"VRAM: 0 MB"}},
      {R"({"Name":"a","AdapterRAM":1048576})", std::nullopt, {"VRAM: 1 MB"}},
      {R"({"Name":"a","AdapterRAM":18446744073709551615})",
       std::nullopt,
       {"VRAM: 17592186044415 MB"}},
      {R"({"Name":"a","DriverVersion":"1.2","AdapterRAM":null})", "1.2", {"Driver: 1.2"}},
      {R"({"Name":"a","AdapterRAM":-1048576})", std::nullopt, {}},
      {R"({"Name":"a","AdapterRAM":1048576.0})", std::nullopt, {}},
      {R"({"Name":"a","AdapterRAM":1e7})", std::nullopt, {}},
      {R"({"Name":"a","AdapterRAM":"1048576"})", std::nullopt, {}},
      {R"({"Name":"a","AdapterRAM":18446744073709551616})", std::nullopt, {}},  // past u64
      {R"({"Name":"a","DriverVersion":7,"AdapterRAM":0})", std::nullopt, {"VRAM: 0 MB"}},
  };
  for (const auto& c : cases) {
    const auto gpu = parse(c.item);
    ASSERT_TRUE(gpu) << c.item;
    EXPECT_EQ(gpu->driver, c.driver) << c.item;
    EXPECT_EQ(gpu->driver_info, c.info) << c.item;
  }
}

// A runner failure gives no GPUs and no warning. Empty or blank output, or trailing text after a
// valid value, fails the whole parse with one warning, so nothing is kept. A lone object followed
// by CRLF still parses. Items without a Name are skipped while the rest keep their order.
TEST(VideoFrom, ListingOutcomes) {
  struct Case {
    const char* name;
    std::optional<std::string> output;
    std::vector<std::string> names;
    bool warning;
  };
  const Case cases[] = {
      {"runner failed", std::nullopt, {}, false},
      {"empty output", "", {}, true},
      {"white space only", "  \r\n", {}, true},
      {"something after the value", R"([{"Name":"a"}],)", {}, true},
      {"one controller as an object",
       R"({"Name":"only"})"
       "\r\n",
       {"only"},
       false},
      {"empty array", "[]", {}, false},
      {"one of three lacks a name",
       R"([{"Name":"a"},{"PNPDeviceID":"x"},{"Name":"c"}])",
       {"a", "c"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log({kTarget, "velto_diagnostic_lib::collectors"});
    const auto info = video_from(c.output);
    std::vector<std::string> names;
    for (const auto& gpu : info.gpus) names.push_back(gpu.name);
    EXPECT_EQ(names, c.names);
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
