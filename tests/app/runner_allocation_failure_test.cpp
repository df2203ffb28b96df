// A failed allocation inside either Windows command runner while its standard-error reader
// runs must leave the runner as std::bad_alloc, with the child ended: never a hang on a pipe
// whose write end is still open here, never std::terminate for a reader left joinable. This
// program's operator new refuses large requests while an AllocationFault lives.
#include "app/os/os.h"
#include "platform/process.h"
#include "support/allocation_fault.h"
#include "support/fake_programs.h"

#include <windows.h>

#include <tlhelp32.h>  // after windows.h, which it needs

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <new>

namespace {

namespace fs = std::filesystem;
using velto::testing::AllocationFault;
using velto::testing::FakePrograms;

constexpr std::size_t kRefusedFrom = std::size_t{1} << 20;
// Far beyond the first growth steps of the string that takes standard output.
constexpr std::size_t kFloodBytes = std::size_t{8} << 20;

using Runner = std::optional<std::string> (*)(const std::string&, const std::vector<std::string>&);

std::optional<std::string> privileged_runner(const std::string& program,
                                             const std::vector<std::string>& args) {
  std::string start_error;
  const auto output = velto::app::os::run_captured(program, args, start_error);
  if (!output || output->exit_code != 0) return std::nullopt;
  return output->stdout_text;
}

// How many processes run the program at path now.
int running(const fs::path& path) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (!process) continue;
    wchar_t image[4096];
    DWORD size = sizeof image / sizeof image[0];
    std::error_code ignored;
    if (QueryFullProcessImageNameW(process, 0, image, &size) &&
        fs::equivalent(fs::path(image), path, ignored)) {
      ++count;
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return count;
}

enum class Fault {
  kHugeArgument,  // the first call gets one argument larger than the refused size
  kOutputFlood,   // the child writes far more than that to both streams
  kErrorFlood,    // the child writes "ok" to standard output and far more to standard error
};

struct Case {
  const char* name;
  Runner run;
  const char* program;
  Fault fault;
};

class RunnerAllocationFailure : public ::testing::TestWithParam<Case> {};

TEST_P(RunnerAllocationFailure, ThrowsBadAllocAndLeavesNothingRunning) {
  const Case& c = GetParam();
  FakePrograms fakes;
  std::vector<std::string> first_args = {"first"};
  switch (c.fault) {
    case Fault::kHugeArgument:
      fakes.answer(c.program, "", "ok");
      first_args = {std::string(2 * kRefusedFrom, 'a')};
      break;
    case Fault::kOutputFlood:
      fakes.flood(c.program, kFloodBytes);
      break;
    case Fault::kErrorFlood:
      fakes.answer(c.program, "", "ok", 0, std::string(kFloodBytes, 'e'));
      break;
  }

  AllocationFault fault(kRefusedFrom);
  auto call = std::async(std::launch::async, [&] { c.run(c.program, first_args); });
  // A hung runner would hold up the whole suite.
  if (call.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "%s: the runner did not return within a minute\n", c.name);
    std::fflush(stderr);
    std::_Exit(1);
  }
  fault.disarm();
  EXPECT_THROW(call.get(), std::bad_alloc);
  EXPECT_GT(fault.refusals(), 0);
  EXPECT_EQ(running(fakes.program_path(c.program)), 0);

  const auto again = c.run(c.program, {"again"});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size(), c.fault == Fault::kOutputFlood ? kFloodBytes : 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Runners, RunnerAllocationFailure,
    ::testing::Values(
        Case{"CommandWithHugeArgument", velto::platform::run_command, "tool", Fault::kHugeArgument},
        Case{"CommandOutputGrowth", velto::platform::run_command, "tool", Fault::kOutputFlood},
        Case{"PrivilegedWithHugeArgument", privileged_runner, "powershell", Fault::kHugeArgument},
        Case{"PrivilegedOutputGrowth", privileged_runner, "powershell", Fault::kOutputFlood},
        Case{"PrivilegedErrorGrowth", privileged_runner, "powershell", Fault::kErrorFlood}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
