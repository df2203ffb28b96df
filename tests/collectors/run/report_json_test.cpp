// The page form and the server form of one report.
#include "collectors/json.h"

#include "json/writer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace velto::collectors;

// Builds one report that holds each awkward value the writers must handle: a disk whose sixth
// field is NaN, a Wi-Fi name with quotes, a service description with a newline and an escape
// control byte, and backslashes in a device slot and a mount point.
DiagnosticReport sample_report() {
  DiagnosticReport report;
  report.system = {"host", "Windows 11 Pro", "11 (22631)", "windows", "22631", "x86_64", 5};
  report.hardware = default_hardware();
  report.hardware.disks.push_back({"System", "C:\\", "NTFS", 512.0, 237.46, std::nan("")});
  report.hardware.pci_devices.push_back(
      {"PCI\\VEN_8086&DEV_1234", "Display", "Intel", "UHD", "8086", "1234", "OK", std::nullopt});
  report.network.interfaces.push_back({"Ethernet",
                                       "AA:BB:CC:DD:EE:FF",
                                       {"192.0.2.7/24"},
                                       {"fe80::1/64"},
                                       "UP",
                                       false,
                                       false,
                                       std::nullopt});
  report.network.wifi =
      WifiInfo{"Wi-Fi", "Cafe \"Net\"", std::nullopt, "6", -55, std::nullopt, "WPA2-Personal"};
  report.network.default_gateway = "192.0.2.1";
  report.services.units.push_back({"Spooler", "running", "Line\nbreak \x1b esc", "system"});
  report.security = default_security();
  report.collection_timestamp = "2026-12-15T13:35:16.120+00:00";
  report.errors.push_back({"video", "Panic during video collection"});
  return report;
}

// A default report with only its security and hardware sections filled from their defaults.
// serialize_report writes members in the order they are declared, so the test pins the start of
// the text and several runs of adjacent keys, including the null wifi as the second network
// member.
TEST(ReportJson, PageFormKeepsDeclaredOrder) {
  DiagnosticReport report;
  report.security = default_security();
  report.hardware = default_hardware();
  const auto text = serialize_report(report);
  // rfind with a start position of 0 can only match at the front, so this holds only when the text
  // opens with the system object and its first two members in this order.
  EXPECT_EQ(text.rfind(R"({"system":{"hostname":"","os_name":"",)", 0), 0u) << text;
  EXPECT_NE(text.find(R"("network":{"interfaces":[],"wifi":null,"dns_resolvers":[],)"),
            std::string::npos);
  EXPECT_NE(text.find(R"("connectivity":{"can_ping_gateway_v4":false,"can_ping_gateway_v6":null,)"),
            std::string::npos);
  EXPECT_NE(text.find(R"("cpu":{"model":"Unknown","cores":0,"threads":0,"frequency_mhz":0})"),
            std::string::npos);
  EXPECT_NE(text.find(R"("printing":{"spooler_running":false,"spooler_version":null,)"),
            std::string::npos);
  EXPECT_NE(text.find(R"(,"collection_timestamp":"","privileged":false,"errors":[]})"),
            std::string::npos);
}

TEST(ReportJson, ValuesNumbersAndEscapes) {
  const auto text = serialize_report(sample_report());
  EXPECT_NE(text.find(R"("total_gb":512.0,"used_gb":237.46,"available_gb":null)"),
            std::string::npos);
  EXPECT_NE(text.find(R"("signal_dbm":-55,"bitrate":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("ssid":"Cafe \"Net\"")"), std::string::npos);
  EXPECT_NE(text.find(R"("description":"Line\nbreak \u001b esc")"), std::string::npos);
  EXPECT_NE(text.find(R"("slot":"PCI\\VEN_8086&DEV_1234","class":"Display")"), std::string::npos);
  EXPECT_NE(text.find(R"("mount_point":"C:\\")"), std::string::npos);
}

// report_to_value builds a tree whose objects are ordered by key. collection_timestamp therefore
// opens the top level, and the disk, device and wifi objects list their members alphabetically,
// unlike the page form.
TEST(ReportJson, ServerFormOrdersEveryObjectByKey) {
  const auto value = report_to_value(sample_report());
  const auto text = velto::json::write(value);
  EXPECT_EQ(text.rfind(R"({"collection_timestamp":"2026-12-15T13:35:16.120+00:00","errors":)", 0),
            0u);
  EXPECT_NE(text.find(R"("default_gateway":"192.0.2.1","default_gateway_v6":null)"),
            std::string::npos);
  EXPECT_NE(text.find(R"({"class":"Display","device":"UHD","device_id":"1234","driver":"OK",)"),
            std::string::npos);
  EXPECT_NE(text.find(R"("vendor":"Intel","vendor_id":"8086"})"), std::string::npos);
  EXPECT_NE(
      text.find(R"("wifi":{"bitrate":null,"bssid":null,"frequency":"6","interface":"Wi-Fi",)"),
      std::string::npos);
  EXPECT_NE(
      text.find(
          R"({"available_gb":null,"fs_type":"NTFS","mount_point":"C:\\","name":"System","total_gb":512.0,"used_gb":237.46})"),
      std::string::npos);
  EXPECT_NE(text.find(R"("signal_dbm":-55,"ssid")"), std::string::npos);
  // The number kinds must survive into the tree: unsigned uptime, an integer dBm and a float disk
  // size. That way the writer emits -55 and 512.0 exactly as the page form does.
  EXPECT_TRUE(value["system"]["uptime_secs"].is_number_unsigned());
  EXPECT_TRUE(value["network"]["wifi"]["signal_dbm"].is_number_integer());
  EXPECT_TRUE(value["hardware"]["disks"][0]["total_gb"].is_number_float());

  // An absent wifi is the last network member here and the second in the page form.
  DiagnosticReport no_wifi;
  // A default report has no wifi, and sorted by key, wifi comes after interfaces and so closes the
  // network object.
  const auto server = velto::json::write(report_to_value(no_wifi));
  EXPECT_NE(server.find(R"("interfaces":[],"wifi":null},"printing")"), std::string::npos);
}

// Only member order differs between the two forms. Their lengths are therefore equal byte for
// byte, and the parsed trees compare equal. The loop checks this for the full sample and for an
// empty report.
TEST(ReportJson, BothFormsCarryTheSameMembers) {
  for (const auto& report : {sample_report(), DiagnosticReport{}}) {
    const auto page = serialize_report(report);
    const auto server = velto::json::write(report_to_value(report));
    EXPECT_EQ(page.size(), server.size());
    // Reading both back as key-sorted trees gives the same value.
    EXPECT_EQ(nlohmann::json::parse(page), nlohmann::json::parse(server));
  }
}

}  // namespace
