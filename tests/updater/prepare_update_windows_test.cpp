// What the update check finds before it downloads, on the Windows file system: the program's
// attribute and security, the download's place and the lock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "platform/os_error.h"
#include "updater/files.h"
#include "updater/platform.h"
#include "updater/swap.h"

namespace velto::updater {
namespace {

namespace fs = std::filesystem;
using Step = UpdateBlocked::Step;

// Every user of the machine may do anything with the file but write its data.
void deny_users_write(const fs::path& file) {
  // The descriptor the conversion allocates is freed before the result is asserted, so a failed
  // assertion does not leave it allocated.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(D;;FW;;;BU)(A;;FA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
  const BOOL set = SetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, descriptor);
  LocalFree(descriptor);
  ASSERT_TRUE(set);
}

TEST(PrepareUpdate, FindsWhatWouldStopTheWriteOrTheSwap) {
  // The process id in the name keeps parallel test processes apart, and any leftover from an
  // earlier run is removed first.
  const fs::path root =
      temp_folder().value() / ("velto prepare test " + std::to_string(GetCurrentProcessId()));
  std::error_code ec;
  fs::remove_all(root, ec);
  const fs::path folder = root / "Velto Diagnostic";
  const fs::path temp = root / "Temp";
  const fs::path exe = folder / "Velto Diagnostic.exe";
  // The download and lock paths come from the updater's own helpers, so the stages below block the
  // very files prepare_update tries.
  const fs::path download = new_exe_path(exe);
  const fs::path lock = lock_path(temp);
  UpdaterSettings settings;
  settings.temp_dir = temp;

  struct Case {
    const char* name;
    std::function<void()> stage;
    std::optional<Step> step;  // nothing: the update may go ahead
    std::string error;
  };
  // The first case blocks nothing; each of the others stages one obstacle and names the step that
  // must report it and how its error text begins.
  const Case cases[] = {
      {"a program file this user can write", [] {}, std::nullopt, ""},
      {"the read-only attribute",
       [&] { ASSERT_TRUE(SetFileAttributesW(exe.c_str(), FILE_ATTRIBUTE_READONLY)); },
       Step::swap_executable, "the program's file cannot be written: it is marked read-only"},
      {"security that keeps this user from writing", [&] { deny_users_write(exe); },
       Step::swap_executable,
       "the program's file cannot be written: " + platform::os_error_text(ERROR_ACCESS_DENIED)},
      {"a folder where the download goes", [&] { fs::create_directories(download / "inside"); },
       Step::write_new_exe, platform::os_error_text(ERROR_ACCESS_DENIED)},
      {"a folder where the lock goes", [&] { fs::create_directories(lock / "inside"); },
       Step::swap_executable, "write cmd failed: "},
  };
  // Each case starts from fresh folders and a freshly written program file, since the case before
  // changed attributes, security or folders.
  for (const auto& c : cases) {
    fs::create_directories(folder);
    fs::create_directories(temp);
    std::ofstream(exe, std::ios::binary) << "program";
    c.stage();

    const auto blocked = prepare_update(download, exe, settings);
    if (!c.step) {
      // Going ahead means the lock now holds this process's id and the trial write of the download
      // has been removed again.
      EXPECT_FALSE(blocked) << c.name << ": " << blocked->error;
      std::ifstream in(lock, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::to_string(process_id()));
      EXPECT_FALSE(fs::exists(download)) << c.name << ": the trial file was left behind";
    } else {
      ASSERT_TRUE(blocked) << c.name;
      EXPECT_EQ(blocked->step, *c.step) << c.name;
      // Only the start is compared, as the error may go on with more detail.
      EXPECT_THAT(blocked->error, ::testing::StartsWith(c.error)) << c.name;
      // A refusal leaves neither a lock file nor a download file; a folder staged at either path
      // is not a regular file, so it does not count.
      EXPECT_FALSE(fs::is_regular_file(lock)) << c.name;
      EXPECT_FALSE(fs::is_regular_file(download)) << c.name;
    }
    // The read-only attribute is cleared first, as it could keep remove_all from deleting the
    // file.
    SetFileAttributesW(exe.c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(root, ec);
  }
}

}  // namespace
}  // namespace velto::updater
