// Writing the page form of a large report: our one-pass writer against nlohmann's
// ordered_json built from the same content and dumped. Prints the ratio at the end.
#include "collectors/json.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

using namespace velto::collectors;

// Builds 400 services, every third one (i % 3 == 0) stopped, 200 PCI devices and one disk; the
// display names carry double quotes and the device ids backslashes, so the writer's string
// escaping is part of what is timed.
DiagnosticReport large_report() {
  DiagnosticReport report;
  report.system = {"workstation-42", "Windows 11 Pro", "11 (22631)", "windows",
                   "22631",          "x86_64",         123456};
  for (int i = 0; i < 400; ++i) {
    const auto n = std::to_string(i);
    report.services.units.push_back({"Service" + n, i % 3 ? "running" : "stopped",
                                     "Display name of service \"" + n + "\"", "system"});
  }
  report.services.total_count = 400;
  for (int i = 0; i < 200; ++i) {
    const auto n = std::to_string(i);
    report.hardware.pci_devices.push_back({"PCI\\VEN_8086&DEV_" + n + "\\3&11583659&0&10", "System",
                                           "Intel", "Device " + n, "8086", n, "OK", std::nullopt});
  }
  report.hardware.disks.push_back({"System", "C:\\", "NTFS", 476.35, 210.5, 265.85});
  report.collection_timestamp = "2026-12-15T13:35:16.120+00:00";
  return report;
}

// The same content as an ordered_json tree, members in the page form's order.
nlohmann::ordered_json as_ordered_json(const DiagnosticReport& report) {
  // Parsing our own output keeps the members in the page form's order, so both benchmarks produce
  // the same content and only the writing differs.
  return nlohmann::ordered_json::parse(serialize_report(report));
}

// A function-local static is built once, on first use, so building the report is never inside a
// timed iteration.
const DiagnosticReport& report() {
  static const DiagnosticReport instance = large_report();
  return instance;
}

// Filled in by RatioReporter; each stays 0 when its benchmark was filtered out or did not run.
double ours_ns = 0, reference_ns = 0;

void BM_SerializeReport(benchmark::State& state) {
  for (auto _ : state) {
    auto text = serialize_report(report());
    benchmark::DoNotOptimize(text);
  }
}

void BM_OrderedJsonDump(benchmark::State& state) {
  // The tree is built before the timed loop, so only dump() is measured.
  const auto tree = as_ordered_json(report());
  for (auto _ : state) {
    auto text = tree.dump();
    benchmark::DoNotOptimize(text);
  }
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      const double ns = run.GetAdjustedRealTime();
      // Matched by substring, so a name with a suffix added by the library still matches.
      if (run.benchmark_name().find("SerializeReport") != std::string::npos) ours_ns = ns;
      if (run.benchmark_name().find("OrderedJsonDump") != std::string::npos) reference_ns = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

BENCHMARK(BM_SerializeReport);
BENCHMARK(BM_OrderedJsonDump);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The ratio is reference over ours: for example, 900 ns against 300 ns prints 3.00x.
  if (ours_ns > 0) {
    std::printf("serialize_report is %.2fx faster than ordered_json (target: at least 3x)\n",
                reference_ns / ours_ns);
  }
  benchmark::Shutdown();
  return 0;
}
