// The Windows swap script run for real by Wine's cmd. "timeout" is our stand-in (Wine has
// none); the download is a program that marks its own start.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "updater/cmd_code_page.h"
#include "updater/files.h"
#include "updater/platform.h"
#include "updater/swap.h"
#include "updater/swap_script.h"

namespace velto::updater {
namespace {

namespace fs = std::filesystem;

// Build paths are Unix paths; Wine shows the Unix root as drive Z:.
fs::path build_file(const char* unix_path) {
  // A leading "/" gets "Z:" put in front, so "/build/t.exe" becomes "Z:/build/t.exe"; an empty or
  // relative path is returned as it is.
  std::string path = unix_path;
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  return fs::path(path);
}

// Reads the whole file in binary mode, so CR and LF bytes are compared exactly; a file that cannot
// be opened reads as an empty string.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates, so an existing file is replaced whole; binary mode keeps "\n" from being widened to
// CR LF.
void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Polls every 100 ms and returns true as soon as the condition holds, or false once the deadline
// (120 s by default) has passed; the scripts run detached, so the tests must wait for what they
// do.
bool wait_until(const std::function<bool()>& condition, int seconds = 120) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// Runs a command line and waits for it; returns its exit code.
DWORD run_and_wait(std::wstring command, const fs::path& current_folder = {}) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // With no application name, the first token of the command is searched for like any command
  // line; an empty current_folder lets the child inherit this process's current folder.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      current_folder.empty() ? nullptr : current_folder.c_str(), &startup,
                      &process)) {
    // A process that cannot be started returns 0xFFFFFFFF, which no test expects, so its exit-code
    // check fails.
    return 0xFFFFFFFF;
  }
  // Waits without a time limit; the exit code is read before the handles are closed.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// Each test gets its own root holding an application folder whose name has a space, a "bin" folder
// put first on PATH, the download, the lock file and the log of waits; TearDown undoes the
// environment changes and removes the root.
class WindowsSwapScript : public ::testing::Test {
 protected:
  fs::path root;
  fs::path app_dir;
  fs::path exe;
  fs::path download;
  fs::path lock;
  // The timeout program appends one line holding its seconds for each call, through
  // VELTO_TEST_TIMEOUT_LOG.
  fs::path timeouts;
  // The download's bytes, compared with the program file after a swap.
  std::string new_program;
  // PATH as it was before SetUp, restored in TearDown.
  std::wstring old_path;

  void SetUp() override {
    // The process id and the test's name keep concurrent runs and separate tests out of each
    // other's folders.
    root =
        temp_folder().value() / ("velto swap test " + std::to_string(GetCurrentProcessId()) + " " +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    app_dir = root / "Velto Diagnostic";
    // Wine hands out the same process ids again: clear what an interrupted run left.
    std::error_code ec;
    // The error_code overload makes a missing root no error.
    fs::remove_all(root, ec);
    fs::create_directories(app_dir);
    fs::create_directories(root / "bin");
    fs::copy_file(build_file(VELTO_TIMEOUT_STANDIN), root / "bin" / "timeout.exe");
    exe = app_dir / "Velto Diagnostic.exe";
    // The download sits where new_exe_path puts it for this program, which is where the script and
    // swap_executable look for it.
    download = new_exe_path(exe);
    lock = root / kLockFileName;
    timeouts = root / "timeouts.log";
    // The download is the marker program, which leaves "<its path>.started" when it runs; the
    // tests wait for that file.
    fs::copy_file(build_file(VELTO_MARKER_APP), download);
    new_program = read_bytes(download);
    // After a failed swap the program still holds this text; after a successful one it equals
    // new_program.
    write_bytes(exe, "old program");
    // Written so the tests can check that the script deletes it.
    write_bytes(lock, "1");

    // 32768 wide characters is the largest value an environment variable can have; a failed read
    // returns 0 and leaves old_path empty.
    wchar_t buffer[32768];
    const DWORD length = GetEnvironmentVariableW(L"PATH", buffer, 32768);
    old_path.assign(buffer, length);
    // Child processes inherit this PATH, so the script's "timeout" resolves to the program in
    // "bin" before any other.
    SetEnvironmentVariableW(L"PATH", ((root / "bin").wstring() + L";" + old_path).c_str());
    SetEnvironmentVariableW(L"VELTO_TEST_TIMEOUT_LOG", timeouts.wstring().c_str());
  }

  void TearDown() override {
    SetEnvironmentVariableW(L"PATH", old_path.c_str());
    SetEnvironmentVariableW(L"VELTO_TEST_TIMEOUT_LOG", nullptr);
    // Cleared even though only one test sets it; otherwise a later test's waits would block on a
    // gate file that never appears.
    SetEnvironmentVariableW(L"VELTO_TEST_TIMEOUT_GATE", nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // Writes the script that windows_swap_script builds for this fixture's download, program and
  // lock, as a file in root.
  fs::path write_script() {
    const fs::path script = root / "velto-diagnostic-update-1.cmd";
    write_bytes(script, windows_swap_script(path_text(download), path_text(exe), path_text(lock)));
    return script;
  }

  // Counts the log's lines and also expects each of them to be "2", so every wait the script made
  // asked for two seconds; for 3 calls the log must be "2\n2\n2\n". A missing log counts as 0.
  std::size_t timeout_calls() {
    const std::string log = read_bytes(timeouts);
    std::size_t lines = 0;
    for (char c : log) lines += c == '\n';
    EXPECT_EQ(log, [&] {
      std::string twos;
      for (std::size_t i = 0; i < lines; ++i) twos += "2\n";
      return twos;
    }());
    return lines;
  }

  // After success and after giving up alike, the script removes the download, the lock and itself.
  void expect_cleaned_up(const fs::path& script) {
    EXPECT_FALSE(fs::exists(download));
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_FALSE(fs::exists(script));
  }
};

// The script's path has spaces, so it is quoted inside "cmd /C".
TEST_F(WindowsSwapScript, CopiesOverAFreeTargetStartsItAndCleansUp) {
  const fs::path script = write_script();
  const std::wstring command = L"cmd /C \"" + script.wstring() + L"\"";
  EXPECT_EQ(run_and_wait(command), 0u);
  EXPECT_EQ(read_bytes(exe), new_program);
  // The new program is started without waiting for it, so its marker may appear only after the
  // script has exited.
  EXPECT_TRUE(wait_until([&] { return fs::exists(exe.wstring() + L".started"); }));
  // One wait, before the first copy, which succeeds.
  EXPECT_EQ(timeout_calls(), 1u);
  expect_cleaned_up(script);
}

// With the program file open and no sharing allowed, every copy fails: the script waits once per
// attempt, exits with 1 after 30 attempts, starts nothing, and still cleans up.
TEST_F(WindowsSwapScript, GivesUpAfterThirtyAttemptsAgainstAHeldTarget) {
  // Held open without sharing, as the running program holds its own file.
  HANDLE held = CreateFileW(exe.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const fs::path script = write_script();
  const DWORD code = run_and_wait(L"cmd /C \"" + script.wstring() + L"\"");
  // Closed only after the script has exited, so the file stays held for every attempt.
  CloseHandle(held);
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(timeout_calls(), 30u);
  EXPECT_EQ(read_bytes(exe), "old program");
  EXPECT_FALSE(fs::exists(exe.wstring() + L".started"));
  expect_cleaned_up(script);
}

// The gate makes the script's first wait block until the gate file exists, so the test can read
// the script before the script deletes itself; the script inherits the variable from this process.
TEST_F(WindowsSwapScript, SwapExecutableWritesAndStartsTheScript) {
  const fs::path gate = root / "gate";
  SetEnvironmentVariableW(L"VELTO_TEST_TIMEOUT_GATE", gate.wstring().c_str());
  UpdaterSettings settings;
  const fs::path temp = root / "temp folder";
  fs::create_directories(temp);
  settings.temp_dir = temp;
  // The lock goes where lock_path puts it for the temporary folder, the path swap_executable hands
  // to the script.
  lock = lock_path(temp);
  write_bytes(lock, "1");
  // current_exe is replaced so that the swap targets the fixture's program instead of the test
  // binary.
  settings.current_exe = [this] { return Expected<fs::path>(exe); };

  const auto swapped = swap_executable(download, settings);
  ASSERT_TRUE(swapped.ok()) << swapped.error();
  const fs::path script =
      temp / ("velto-diagnostic-update-" + std::to_string(process_id()) + ".cmd");
  // Equal text shows that swap_executable passed the download, program and lock paths to
  // windows_swap_script in this order.
  EXPECT_EQ(read_bytes(script),
            windows_swap_script(path_text(download), path_text(exe), path_text(lock)));

  // Releases the gate; from here on the script runs its copy, start and cleanup.
  write_bytes(gate, "");
  EXPECT_TRUE(wait_until([&] { return !fs::exists(script); }));
  EXPECT_TRUE(wait_until([&] { return fs::exists(exe.wstring() + L".started"); }));
  EXPECT_EQ(read_bytes(exe), new_program);
  EXPECT_FALSE(fs::exists(download));
  EXPECT_FALSE(fs::exists(lock));
}

TEST_F(WindowsSwapScript, StartsOnlyTheSystemsCommandInterpreter) {
  // A portable program runs from Downloads: programs planted beside it or in the current
  // folder under the names the swap runs must never start. The temporary folder's name is
  // one that cmd /C would take out of its quotes.
  const fs::path downloads = root / "Downloads";
  // The parentheses are what makes cmd /C take the name out of its quotes.
  const fs::path temp = root / "Temp (Jo Doe)";
  fs::create_directories(downloads);
  fs::create_directories(temp);
  lock = lock_path(temp);
  write_bytes(lock, "1");
  // overwrite_existing because SetUp already wrote the program file.
  fs::copy_file(build_file(VELTO_SWAP_STARTER), exe, fs::copy_options::overwrite_existing);
  const fs::path planted[] = {app_dir / "cmd.exe", downloads / "cmd.exe",
                              downloads / "timeout.exe"};
  for (const auto& file : planted) fs::copy_file(build_file(VELTO_MARKER_APP), file);

  // The starter runs with the Downloads folder as its current folder and the temporary folder as
  // its argument; exit code 0 and "ok" mean that swap_executable succeeded.
  EXPECT_EQ(run_and_wait(L"\"" + exe.wstring() + L"\" \"" + temp.wstring() + L"\"", downloads), 0u);
  EXPECT_EQ(read_bytes(temp / "result.txt"), "ok");
  EXPECT_TRUE(wait_until([&] { return fs::exists(exe.wstring() + L".started"); }));
  // The starter's own file now holds the download's bytes.
  EXPECT_TRUE(read_bytes(exe) == new_program) << "the download was not copied over";
  // One logged call shows that the "timeout" in "bin" ran, not the one planted in Downloads.
  EXPECT_EQ(timeout_calls(), 1u);
  // The script keeps running after the starter exits, so cleanup is waited for.
  EXPECT_TRUE(wait_until([&] { return !fs::exists(download) && !fs::exists(lock); }));
  // A marker beside any planted file would mean that a program outside the system's own started.
  for (const auto& file : planted) EXPECT_FALSE(fs::exists(file.wstring() + L".started")) << file;
}

TEST_F(WindowsSwapScript, SwapsInUnderAccentedLettersAndQuotedSpecials) {
  // cmd reads the script in its OEM code page: written as UTF-8, "José" names another folder.
  for (const char* name : {"Jos\xC3\xA9", "R&D (new)"}) {
    // u8path reads the name as UTF-8, so the folder gets the accented letter and not the narrow
    // code page's reading of its bytes.
    const fs::path folder = root / fs::u8path(name);
    const fs::path temp = folder / "Temp";
    fs::create_directories(temp);
    const fs::path program = folder / "Velto Diagnostic.exe";
    fs::copy_file(build_file(VELTO_SWAP_STARTER), program);
    fs::copy_file(build_file(VELTO_MARKER_APP), new_exe_path(program));
    // The lock must be present so that its removal by the script can be checked.
    write_bytes(lock_path(temp), "1");

    EXPECT_EQ(run_and_wait(L"\"" + program.wstring() + L"\" \"" + temp.wstring() + L"\""), 0u)
        << name;
    EXPECT_EQ(read_bytes(temp / "result.txt"), "ok") << name;
    EXPECT_TRUE(wait_until([&] { return fs::exists(program.wstring() + L".started"); })) << name;
    EXPECT_TRUE(read_bytes(program) == new_program) << name << ": the download was not copied over";
    // The download and the lock are removed by the script after the starter has exited, so this is
    // polled.
    EXPECT_TRUE(wait_until([&] {
      return !fs::exists(new_exe_path(program)) && !fs::exists(lock_path(temp));
    })) << name;
  }
}

TEST_F(WindowsSwapScript, RefusesPathsTheScriptCannotCarry) {
  // Each of these would keep the script's copy from ever succeeding, while the program had
  // already exited for it.
  struct Case {
    std::string program_folder;
    std::string temp_folder;
    std::string error;
  };
  // Each case puts one rejected character in the program's folder or the temporary folder; the
  // text after "write cmd failed: " names which path was refused and why.
  std::vector<Case> cases = {
      {"100% sure", "temp", "the program's path holds \"%\", which cmd would rewrite"},
      {"fine", "Temp!", "the lock file's path holds \"!\", which cmd would rewrite"},
      {"fine", "Temp^", "the temporary folder's path holds \"^\", which call would double"},
  };
  const std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC";
  const unsigned oem = GetOEMCP();
  // The CJK case is added only when to_code_page cannot convert the name into this machine's OEM
  // code page; where it can, such a path is accepted and no case is made for it.
  if (!to_code_page(fs::u8path(cjk).wstring(), oem)) {
    cases.push_back({cjk, "temp",
                     "the program's path holds a character that code page " + std::to_string(oem) +
                         " cannot hold"});
  }
  for (const auto& c : cases) {
    const fs::path folder = root / fs::u8path(c.program_folder);
    const fs::path temp = root / fs::u8path(c.temp_folder);
    fs::create_directories(folder);
    fs::create_directories(temp);
    const fs::path program = folder / "Velto Diagnostic.exe";
    // overwrite_existing because two cases share the "fine" folder.
    fs::copy_file(build_file(VELTO_SWAP_STARTER), program, fs::copy_options::overwrite_existing);
    fs::copy_file(build_file(VELTO_MARKER_APP), new_exe_path(program),
                  fs::copy_options::overwrite_existing);

    // Exit code 1 with the program file unchanged: the swap refused before the program exited for
    // it.
    EXPECT_EQ(run_and_wait(L"\"" + program.wstring() + L"\" \"" + temp.wstring() + L"\""), 1u)
        << c.program_folder;
    EXPECT_EQ(read_bytes(temp / "result.txt"), "write cmd failed: " + c.error);
    EXPECT_EQ(read_bytes(program), read_bytes(build_file(VELTO_SWAP_STARTER)));
    // The download stays in place, and no ".cmd" file is left in the temporary folder.
    EXPECT_TRUE(fs::exists(new_exe_path(program)));
    for (const auto& entry : fs::directory_iterator(temp)) {
      EXPECT_NE(entry.path().extension(), ".cmd") << entry.path();
    }
    // Removed so that the later case which reuses the "temp" folder starts without an earlier
    // result.
    fs::remove(temp / "result.txt");
  }
}

// The third argument makes the starter copy the served file into the download's place, but only
// after prepare_update has let the update through.
TEST_F(WindowsSwapScript, AReadOnlyProgramIsRefusedBeforeItsDownload) {
  // The script's copy could never write over it: the program must not exit for that swap.
  const fs::path folder = root / "Read only";
  const fs::path temp = root / "Temp";
  fs::create_directories(folder);
  fs::create_directories(temp);
  const fs::path program = folder / "Velto Diagnostic.exe";
  fs::copy_file(build_file(VELTO_SWAP_STARTER), program);
  // ASSERT, since without the attribute the test would check nothing.
  ASSERT_TRUE(SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_READONLY));
  const fs::path served = root / "served.exe";
  fs::copy_file(build_file(VELTO_MARKER_APP), served);

  const DWORD code = run_and_wait(L"\"" + program.wstring() + L"\" \"" + temp.wstring() + L"\" \"" +
                                  served.wstring() + L"\"");
  // Cleared at once so that TearDown can delete the file, which Windows refuses for a read-only
  // file.
  SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(code, 1u) << "it went on to swap";
  EXPECT_EQ(read_bytes(temp / "result.txt"),
            "the program's file cannot be written: it is marked read-only");
  EXPECT_FALSE(fs::exists(new_exe_path(program))) << "it was downloaded";
  EXPECT_FALSE(fs::exists(lock_path(temp)));
  // The temporary folder holds only result.txt: no lock and no script.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1);
  EXPECT_EQ(read_bytes(program), read_bytes(build_file(VELTO_SWAP_STARTER)));
}

// Uses the real platform functions, with no fixture.
TEST(WindowsLayer, KnowsItsExecutableAndTemporaryFolder) {
  const auto exe = current_exe();
  ASSERT_TRUE(exe.ok()) << exe.error();
  EXPECT_TRUE(fs::exists(exe.value()));
  EXPECT_EQ(exe.value().extension(), ".exe");
  EXPECT_TRUE(fs::is_directory(temp_folder().value()));
  // 42 shows the name's form: the number goes between the fixed prefix and ".cmd".
  EXPECT_EQ(swap_script_name(42), "velto-diagnostic-update-42.cmd");
}

}  // namespace
}  // namespace velto::updater
