// The command runner and the privilege check against a real child program.
#include "platform/process.h"

#include "platform/process/command_line.h"
#include "support/fake_programs.h"
#include "support/thread_start_fault.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using velto::platform::is_elevated;
using velto::platform::run_command;
using velto::testing::FakePrograms;

// Standard output counts only on exit code zero. A non-zero exit or a program that cannot be found
// gives nullopt, and standard error is not part of the result.
TEST(RunCommand, ReturnsStandardOutputOnlyForExitCodeZero) {
  FakePrograms fakes;
  fakes.answer("tool", "empty", "", 0);
  fakes.answer("tool", "fails", "partial output", 1, "boom");
  fakes.answer("tool", "bytes", "line one\r\nbad \xFF byte\r\n", 0, "ignored");

  EXPECT_EQ(run_command("tool", {"empty"}), std::string());
  EXPECT_EQ(run_command("tool", {"fails"}), std::nullopt);
  // The invalid byte 0xFF comes back as U+FFFD, and the CR LF line ends are kept as they are.
  EXPECT_EQ(run_command("tool", {"bytes"}), "line one\r\nbad \uFFFD byte\r\n");
  EXPECT_EQ(run_command("no-such-program-anywhere", {"x"}), std::nullopt);
}

TEST(RunCommand, ScriptArgumentsArriveUnchanged) {
  FakePrograms fakes;
  fakes.answer("powershell", "", "ok");
  const std::string script =
      "Get-Service | Where-Object { $_.Name -like 'Ninja*' } | Select-Object Name, "
      "@{n='Status';e={[int]$_.Status}} | ConvertTo-Json -Compress";
  // The empty argument, trailing backslashes, embedded quotes and a tab are the cases command-line
  // quoting must carry through. The fake records the argument list it received, which must equal
  // this one exactly.
  const std::vector<std::string> args = {
      "-NoProfile", "-Command", script, "", "trailing\\", "a \"quoted\" word\\", "tab\there"};
  ASSERT_EQ(run_command("powershell", args), "ok");
  const auto calls = fakes.calls("powershell");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], args);
}

TEST(RunCommand, DrainsBothPipesOfAChattyChild) {
  FakePrograms fakes;
  // The child writes 4 MiB, far more than a pipe buffer holds, so the call completes with all of
  // it only if the pipes are read while the child runs.
  fakes.flood("chatty", 4 * 1024 * 1024);
  const auto out = run_command("chatty", {"go"});
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->size(), 4u * 1024 * 1024);
}

TEST(RunCommand, NeverSearchesTheCurrentFolder) {
  FakePrograms fakes;
  fakes.install("elsewhere");  // makes sure the fake exists; then hide it from PATH
  const auto work = fakes.folder() / "work";
  std::filesystem::create_directories(work);
  std::filesystem::copy_file(velto::testing::build_path(VELTO_FAKE_PROGRAM_PATH),
                             work / ("only-here" + std::string(VELTO_EXE_SUFFIX)));
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(work);
  // The copy lives only in the current folder, which PATH does not name, so the lookup must fail
  // rather than run it.
  EXPECT_EQ(run_command("only-here", {"x"}), std::nullopt);
  std::filesystem::current_path(previous);
}

// A portable copy of this program usually runs from Downloads: what lies beside it, in the
// current folder or under a relative PATH entry must never stand in for a system program.
TEST(RunCommand, LooksInTheSystemFoldersAndAbsolutePathEntriesOnly) {
  namespace fs = std::filesystem;
  FakePrograms fakes;
  // Copies the fake program into folder under the given name, replacing any earlier copy, and
  // returns the new file's path.
  const auto plant = [](const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    const auto target = folder / (name + VELTO_EXE_SUFFIX);
    fs::copy_file(velto::testing::build_path(VELTO_FAKE_PROGRAM_PATH), target,
                  fs::copy_options::overwrite_existing);
    return target;
  };
  const auto beside_us = plant(velto::testing::build_path(VELTO_TEST_BINARY_DIR), "velto-planted");
  const auto work = fakes.folder() / "work";
  plant(work, "velto-current");
  plant(work / "rel", "velto-relative");
  const auto quoted = plant(fakes.folder() / "quoted dir", "velto-quoted");
#ifdef _WIN32
  const std::string sep = ";";
#else
  const std::string sep = ":";
#endif
  // PATH holds a relative entry, an empty entry and a quoted absolute folder. Only the quoted one
  // may be searched, with its quotes removed.
  velto::testing::set_env(
      "PATH", "rel" + sep + sep + "\"" + (fakes.folder() / "quoted dir").string() + "\"" + sep);
  const auto previous = fs::current_path();
  fs::current_path(work);

  // None of the three planted copies may be found or run, and the fake must record no call under
  // their names.
  for (const char* name : {"velto-planted", "velto-current", "velto-relative"}) {
    EXPECT_EQ(velto::platform::find_program(name), std::nullopt) << name;
    EXPECT_EQ(run_command(name, {"x"}), std::nullopt) << name;
    EXPECT_TRUE(fakes.calls(name).empty()) << name << " ran";
  }
  const auto found = velto::platform::find_program("velto-quoted");
  ASSERT_TRUE(found);
  // u8path reads the returned UTF-8 text as a path, so it can be compared with the planted file.
  EXPECT_EQ(fs::u8path(*found), quoted);
  run_command("velto-quoted", {"x"});
  EXPECT_EQ(fakes.calls("velto-quoted").size(), 1u);

  fs::current_path(previous);
  // A failed removal is ignored, since the next run overwrites the file beside the test binary
  // anyway.
  std::error_code ignored;
  fs::remove(beside_us, ignored);
}

// is_elevated runs "net session" exactly once with that single argument; exit code 0 means
// elevated and exit code 2 means not.
TEST(IsElevated, FollowsTheExitCodeOfNetSession) {
  {
    FakePrograms fakes;
    fakes.answer("net", "session", "There are no entries in the list.\r\n", 0);
    EXPECT_TRUE(is_elevated());
    ASSERT_EQ(fakes.calls("net").size(), 1u);
    EXPECT_EQ(fakes.calls("net")[0], std::vector<std::string>{"session"});
  }
  {
    FakePrograms fakes;
    fakes.answer("net", "session", "", 2, "System error 5 has occurred.\r\nAccess is denied.");
    EXPECT_FALSE(is_elevated());
  }
}

TEST(RunCommand, WithoutThreadsFailsSilently) {
  FakePrograms fakes;
  fakes.answer("tool", "", "out", 0);
  fakes.answer("net", "session", "", 0);
  const auto fault = velto::testing::ThreadStartFault::from_nth(1);
  std::optional<std::string> output;
  bool elevated = false;
  // Neither call may throw while the thread-start fault is active; what each returns then differs
  // by platform.
  EXPECT_NO_THROW(output = run_command("tool", {"x"}));
  EXPECT_NO_THROW(elevated = is_elevated());
#ifdef _WIN32
  // Standard error is read on a thread of its own: no child is started without it.
  EXPECT_EQ(output, std::nullopt);
  EXPECT_FALSE(elevated);
  EXPECT_TRUE(fakes.calls("tool").empty());
#else
  // Both pipes are drained on the calling thread.
  EXPECT_EQ(output, "out");
  EXPECT_TRUE(elevated);
#endif
}

TEST(CommandLine, QuotesLikeTheWindowsLauncherExpects) {
  using velto::platform::windows_command_line;
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"-NoProfile", "-Command", "Get-Service | Select Name"},
       R"("powershell" -NoProfile -Command "Get-Service | Select Name")"},
      {{""}, R"("powershell" "")"},
      {{"a\"b"}, R"("powershell" a\"b)"},
      {{"C:\\dir with space\\"}, R"("powershell" "C:\dir with space\\")"},
      {{"back\\\\\"quote"}, R"("powershell" back\\\\\"quote)"},
      {{"no\\trailing\\"}, R"("powershell" no\trailing\)"},
      {{"it's {$x}"}, R"("powershell" "it's {$x}")"},
  };
  // The program name is quoted in every case, but an argument only when it is empty or holds a
  // space. Backslashes are doubled only before a quote, including the closing quote that is added,
  // so "C:\dir with space\" ends in \\". Embedded quotes are escaped with a backslash.
  for (const auto& c : cases) EXPECT_EQ(windows_command_line("powershell", c.args), c.line);
}

}  // namespace
