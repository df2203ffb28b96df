// The Plug and Play listings: item parsing and when the entity listing stands in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "collectors/hardware/mod.h"

namespace velto::collectors {
namespace {

using nlohmann::json;
using test_support::LogCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Log target that LogCapture filters on; a captured line reads "warning <target>: <message>",
// which is how kWarning below is built.
constexpr const char* kTarget = "velto_diagnostic_lib::collectors::hardware::windows";
// The one line expected when the runner produced output but that output is not exactly one JSON
// value.
constexpr const char* kWarning =
    "warning velto_diagnostic_lib::collectors::hardware::windows: "
    "hardware/windows: failed to parse PnP JSON";

// Vendor and device ids come from the VEN_ and DEV_ markers of InstanceId, cut to four characters
// and lower-cased, so "10DE" becomes "10de". The Status text "OK" lands in the seventh slot, the
// same optional one the next test reads as driver.
TEST(ParsePnpDevice, FillsEveryFieldFromTextValues) {
  const auto device = parse_pnp_device(json::parse(
      R"({"InstanceId":"PCI\\VEN_10DE&DEV_1C82&SUBSYS_85AE1043","FriendlyName":"NVIDIA GeForce GTX 1050 Ti",
          "Manufacturer":"NVIDIA","Status":"OK","Class":"Display"})"));
  ASSERT_TRUE(device);
  EXPECT_EQ(*device, (PciDevice{"PCI\\VEN_10DE&DEV_1C82&SUBSYS_85AE1043", "Display", "NVIDIA",
                                "NVIDIA GeForce GTX 1050 Ti", "10de", "1c82", "OK", std::nullopt}));
}

// InstanceId is the only required key: it must be present, spelled exactly, and hold text. A bare
// string instead of an object is rejected too.
TEST(ParsePnpDevice, MissingOrMistypedValues) {
  // Null and numbers count as missing; the slot must be text.
  EXPECT_FALSE(parse_pnp_device(json::parse(R"({"FriendlyName":"x"})")));
  EXPECT_FALSE(parse_pnp_device(json::parse(R"({"InstanceId":null})")));
  EXPECT_FALSE(parse_pnp_device(json::parse(R"({"InstanceId":5})")));
  EXPECT_FALSE(parse_pnp_device(json::parse(R"({"instanceid":"PCI\\VEN_1"})")));  // exact keys
  EXPECT_FALSE(parse_pnp_device(json::parse(R"("PCI\\VEN_8086")")));

  // With a usable InstanceId, every other field falls back instead of failing. A null name gives
  // "Unknown", a numeric manufacturer gives an empty vendor, and a null Status leaves driver
  // unset. vendor_id is empty because the ACPI id has no VEN_ marker.
  const auto device = parse_pnp_device(json::parse(
      R"({"InstanceId":"ACPI\\PNP0A08\\0","FriendlyName":null,"Manufacturer":7,"Status":null})"));
  ASSERT_TRUE(device);
  EXPECT_EQ(device->device, "Unknown");
  EXPECT_EQ(device->vendor, "");
  EXPECT_EQ(device->class_name, "");
  EXPECT_EQ(device->driver, std::nullopt);
  EXPECT_EQ(device->vendor_id, "");
}

// The entity form reads DeviceID and Name instead. Class stays empty and driver stays unset even
// when Status is "OK".
TEST(ParsePnpEntity, NeverFillsClassOrDriver) {
  const auto device = parse_pnp_entity(json::parse(
      R"({"DeviceID":"PCI\\VEN_8086&DEV_3E92","Name":"Intel UHD","Manufacturer":"Intel","Status":"OK"})"));
  ASSERT_TRUE(device);
  EXPECT_EQ(*device, (PciDevice{"PCI\\VEN_8086&DEV_3E92", "", "Intel", "Intel UHD", "8086", "3e92",
                                std::nullopt, std::nullopt}));
  EXPECT_EQ(parse_pnp_entity(json::parse(R"({"DeviceID":"PCI\\X","Name":null})"))->device,
            "Unknown");
  EXPECT_FALSE(parse_pnp_entity(json::parse(R"({"InstanceId":"PCI\\X"})")));
}

// Counts its calls so each case can check the entity listing ran at most once. The one placeholder
// it returns is why failing cases report one device.
struct Fallback {
  int calls = 0;
  std::vector<PciDevice> operator()() {
    ++calls;
    return {PciDevice{"PCI\\FALLBACK", "", "", "Unknown", "", "", std::nullopt, std::nullopt}};
  }
};

// A runner failure falls back silently. Output that is not a single JSON value, such as empty
// text, white space, trailing text or two values back to back, falls back and warns once. Any
// parsed listing, even an empty array, is used as is, and items without a text InstanceId are
// dropped without a warning.
TEST(PciDevicesFrom, ListingOutcomes) {
  struct Case {
    const char* name;
    std::optional<std::string> output;
    std::size_t devices;
    bool fallback;
    bool warning;
  };
  const Case cases[] = {
      {"runner failed", std::nullopt, 1, true, false},
      {"empty output", "", 1, true, true},
      {"white space only", " \r\n", 1, true, true},
      {"trailing text", R"({"InstanceId":"A"} x)", 1, true, true},
      {"two values", R"({"InstanceId":"A"}{"InstanceId":"B"})", 1, true, true},
      {"empty array", "[]", 0, false, false},
      {"single object",
       R"( {"InstanceId":"PCI\\VEN_1"} )"
       "\r\n",
       1, false, false},
      {"array with skipped items",
       R"([{"InstanceId":"A"},{"InstanceId":null},{},3,{"InstanceId":"B"}])", 2, false, false},
      {"array of nothing usable", R"([null,{}])", 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Also listens on the parent target, so a stray line logged anywhere under collectors would
    // break the IsEmpty checks.
    LogCapture log({kTarget, "velto_diagnostic_lib::collectors"});
    Fallback fallback;
    // std::ref makes the call count on this local object rather than on a copy, so fallback.calls
    // can be read afterwards.
    const auto devices = pci_devices_from(c.output, std::ref(fallback));
    EXPECT_EQ(devices.size(), c.devices);
    EXPECT_EQ(fallback.calls, c.fallback ? 1 : 0);
    if (c.warning) {
      EXPECT_THAT(log.lines(), ElementsAre(kWarning));
    } else {
      EXPECT_THAT(log.lines(), IsEmpty());
    }
  }
}

TEST(PciDevicesFrom, KeepsListingOrder) {
  Fallback fallback;
  const auto devices = pci_devices_from(
      R"([{"InstanceId":"PCI\\VEN_2"},{"InstanceId":"PCI\\VEN_1"}])", std::ref(fallback));
  ASSERT_EQ(devices.size(), 2u);
  // One character after VEN_ is all there is, so the ids read "2" then "1", matching the array
  // order.
  EXPECT_EQ(devices[0].vendor_id, "2");
  EXPECT_EQ(devices[1].vendor_id, "1");
}

// Unlike the device listing, every failure here gives an empty list with no log line. A single
// object still counts as a one-item listing.
TEST(PnpEntitiesFrom, SilentOnEveryFailure) {
  LogCapture log({kTarget});
  EXPECT_THAT(pnp_entities_from(std::nullopt), IsEmpty());
  EXPECT_THAT(pnp_entities_from(""), IsEmpty());
  EXPECT_THAT(pnp_entities_from("not json"), IsEmpty());
  EXPECT_EQ(pnp_entities_from(R"({"DeviceID":"PCI\\VEN_8086"})").size(), 1u);
  EXPECT_THAT(log.lines(), IsEmpty());
}

}  // namespace
}  // namespace velto::collectors
