// The collection run with injected collector bodies: panics become warnings in join order,
// a panicking system collector fails the whole run after every thread has ended.
#include "collectors/collect.h"

#include "log/log.h"
#include "support/fake_programs.h"
#include "support/thread_start_fault.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace velto::collectors;
using namespace std::chrono_literals;

// A table whose bodies return recognisable sections.
CollectorTable healthy_table() {
  // Each body returns distinct values so the checks can tell which section came from which body.
  CollectorTable table;
  table.system = [] {
    return SystemInfo{"host", "Windows 11 Pro", "11 (22631)", "windows", "22631", "x86_64", 42};
  };
  table.hardware = [] {
    auto info = default_hardware();
    info.cpu = {"Test CPU", 4, 8, 3000};
    return info;
  };
  table.network = [] {
    NetworkInfo info;
    info.default_gateway = "192.0.2.1";
    return info;
  };
  table.video = [] { return VideoInfo{{Gpu{"GPU", "PCI\\VEN_10DE", "10de", "", {}, {}}}}; };
  table.services = [] {
    ServicesInfo info;
    info.total_count = 1;
    info.units.push_back({"Spooler", "running", "Print Spooler", "system"});
    return info;
  };
  table.vpn = [] {
    VpnInfo info;
    info.anyconnect_running = true;
    return info;
  };
  table.security = [] {
    auto info = default_security();
    info.ninjaone.installed = true;
    return info;
  };
  table.printing = [] {
    PrintingInfo info;
    info.spooler_running = true;
    return info;
  };
  return table;
}

// Adds a 256-message ring-buffer sink to the collectors logger and pops the last sink on
// destruction, so overlapping captures must end in reverse order of creation.
struct LogCapture {
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink =
      std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
  spdlog::logger& logger = velto::log::get("velto_diagnostic_lib::collectors");
  LogCapture() { logger.sinks().push_back(sink); }
  ~LogCapture() { logger.sinks().pop_back(); }
  // Each line reads "<level> <payload>", for example "info collect_all: ...".
  std::vector<std::string> lines() {
    std::vector<std::string> result;
    for (const auto& message : sink->last_raw()) {
      result.push_back(spdlog::level::to_string_view(message.level).data() + std::string(" ") +
                       std::string(message.payload.data(), message.payload.size()));
    }
    return result;
  }
};

TEST(CollectAll, EveryCollectorSucceeds) {
  velto::testing::FakePrograms fakes;
  // Answering "net session" with exit code 0 is what makes the report privileged.
  fakes.answer("net", "session", "", 0);
  LogCapture capture;

  const auto report = collect_all(healthy_table());

  EXPECT_TRUE(report.errors.empty());
  EXPECT_TRUE(report.privileged);
  EXPECT_EQ(report.system.hostname, "host");
  EXPECT_EQ(report.hardware.cpu.model, "Test CPU");
  EXPECT_TRUE(report.printing.spooler_running);
  // The timestamp must carry a +00:00 offset.
  EXPECT_EQ(report.collection_timestamp.substr(report.collection_timestamp.size() - 6), "+00:00");

  const auto lines = capture.lines();
  // Eleven lines: two opening lines, eight start lines and one closing line.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.front(), "info collect_all: privileged=false, is_root=true");
  EXPECT_EQ(lines[1], "info collect_all: launching all collectors in parallel");
  EXPECT_EQ(lines.back(), "info collect_all: all collectors done, 0 errors");
  // The eight start lines, in whatever order the threads got going.
  for (const char* name :
       {"system", "hardware", "network", "video", "services", "VPN", "security", "printing"}) {
    const auto line = std::string("info collect_all: collecting ") + name + " info";
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

// Errors follow join order (network, security, printing) rather than the time order of the
// failures, and each failed section falls back to its default value.
TEST(CollectAll, PanicsBecomeWarningsInJoinOrderWithDefaultSections) {
  velto::testing::FakePrograms fakes;
  fakes.install("net");  // no answer: exit code 1, not privileged
  LogCapture capture;
  auto table = healthy_table();
  std::atomic<bool> printing_failed{false};
  table.network = [&]() -> NetworkInfo {
    // Fails after printing, so join order and time order differ.
    while (!printing_failed) std::this_thread::sleep_for(1ms);
    // A thrown int must also be caught and turned into the panic text.
    throw 42;  // not even an exception type
  };
  table.printing = [&]() -> PrintingInfo {
    printing_failed = true;
    throw std::runtime_error("printer on fire");
  };
  table.security = []() -> SecurityInfo { throw std::logic_error("agent probe"); };

  const auto report = collect_all(table);

  EXPECT_FALSE(report.privileged);
  ASSERT_EQ(report.errors.size(), 3u);
  EXPECT_EQ(report.errors[0], (CollectorError{"network", "Panic during network collection"}));
  EXPECT_EQ(report.errors[1], (CollectorError{"security", "Panic during security collection"}));
  EXPECT_EQ(report.errors[2], (CollectorError{"printing", "Panic during printing collection"}));
  EXPECT_EQ(report.network, default_network());
  EXPECT_EQ(report.printing, default_printing());
  // The default security section still carries the product names; only the installed flags are
  // false.
  EXPECT_EQ(report.security.ninjaone.name, "NinjaOne RMM Agent");
  EXPECT_EQ(report.security.duo_desktop.name, "Duo Desktop");
  EXPECT_FALSE(report.security.ninjaone.installed);
  EXPECT_EQ(report.hardware.cpu.model, "Test CPU") << "other sections are unaffected";

  const auto lines = capture.lines();
  // The last four lines are the done line with its error count, then one error line per entry in
  // the same order as report.errors.
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "info collect_all: all collectors done, 3 errors",
                      "error collect_all: error in network: Panic during network collection",
                      "error collect_all: error in security: Panic during security collection",
                      "error collect_all: error in printing: Panic during printing collection"}));
}

TEST(CollectAll, HardwarePanicGivesTheDefaultHardwareSection) {
  velto::testing::FakePrograms fakes;
  auto table = healthy_table();
  // A hardware panic falls back to the default section: model "Unknown", zero threads and no
  // disks.
  table.hardware = []() -> HardwareInfo { throw std::runtime_error("cpuid"); };
  const auto report = collect_all(table);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(report.errors[0].module, "hardware");
  EXPECT_EQ(report.hardware.cpu.model, "Unknown");
  EXPECT_EQ(report.hardware.cpu.threads, 0u);
  EXPECT_TRUE(report.hardware.disks.empty());
}

// A system panic throws CollectionFailed with a message beginning "system collector thread
// panicked". It surfaces only after video (200 ms) and hardware (100 ms) have ended, and no error
// or done line is logged, not even hardware's own failure.
TEST(CollectAll, SystemPanicFailsTheRunOnlyAfterEveryCollectorEnded) {
  velto::testing::FakePrograms fakes;
  LogCapture capture;
  auto table = healthy_table();
  std::atomic<int> finished{0};
  table.system = []() -> SystemInfo { throw std::runtime_error("registry gone"); };
  table.video = [&] {
    std::this_thread::sleep_for(200ms);
    ++finished;
    return VideoInfo{};
  };
  table.hardware = [&]() -> HardwareInfo {
    std::this_thread::sleep_for(100ms);
    ++finished;
    throw std::runtime_error("also failing");
  };

  try {
    collect_all(table);
    // Reached only if collect_all returns; FAIL() then ends the test.
    FAIL() << "the run must fail";
  } catch (const CollectionFailed& failure) {
    EXPECT_EQ(std::string(failure.what()).rfind("system collector thread panicked", 0), 0u)
        << failure.what();
  }
  EXPECT_EQ(finished, 2) << "the failure surfaces only after the other threads ended";
  for (const auto& line : capture.lines()) {
    EXPECT_EQ(line.find("error in"), std::string::npos) << "no warnings: " << line;
    EXPECT_EQ(line.find("all collectors done"), std::string::npos) << line;
  }
}

TEST(CollectAll, ThreadThatCannotStartFailsTheRunAfterTheStartedOnesEnded) {
  auto table = healthy_table();
  std::atomic<int> finished{0};
  // Both sleeping bodies must still run to the end before the spawn failure is thrown.
  table.system = [&] {
    std::this_thread::sleep_for(100ms);
    ++finished;
    return SystemInfo{};
  };
  table.hardware = [&] {
    std::this_thread::sleep_for(100ms);
    ++finished;
    return default_hardware();
  };
  Warnings warnings;
  {
    // Thread starts fail from the third one on. The enclosing braces end the fault before the
    // checks that follow.
    const auto fault = velto::testing::ThreadStartFault::from_nth(3);
    try {
      run_collectors(warnings, table);
      ADD_FAILURE() << "the run must fail";
    } catch (const CollectionFailed& failure) {
      // The message must begin "failed to spawn thread: ", and the warnings must stay empty.
      EXPECT_EQ(std::string(failure.what()).rfind("failed to spawn thread: ", 0), 0u)
          << failure.what();
    }
  }
  EXPECT_EQ(finished, 2);
  EXPECT_TRUE(warnings.entries.empty());
}

// run_collectors returns the sections on their own, without the report wrapper, each taken from
// the matching table body.
TEST(CollectAll, SectionsOfRunCollectorsAreInTableOrder) {
  Warnings warnings;
  const auto sections = run_collectors(warnings, healthy_table());
  EXPECT_TRUE(warnings.entries.empty());
  EXPECT_EQ(sections.network.default_gateway, "192.0.2.1");
  EXPECT_TRUE(sections.vpn.anyconnect_running);
  EXPECT_EQ(sections.video.gpus.size(), 1u);
}

}  // namespace
