// The swap scripts' exact text.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "updater/swap_script.h"

namespace velto::updater {
namespace {

// Reads the fixture in binary mode, so its CR LF line ends count; a missing file reads as empty,
// which the test below refuses up front.
std::string read_fixture(const char* name) {
  std::ifstream in(std::string(VELTO_TEST_FIXTURES) + "/updater/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The script for per-user paths with spaces must equal the stored reference exactly, and must not
// start with the three bytes of a UTF-8 byte order mark.
TEST(WindowsSwapScript, MatchesTheReferenceByteForByte) {
  const std::string expected = read_fixture("swap-script.cmd");
  ASSERT_FALSE(expected.empty());
  const std::string dir = "C:\\Users\\Jo Doe\\AppData\\Local\\";
  const std::string script =
      windows_swap_script(dir + "Programs\\Velto Diagnostic\\Velto Diagnostic.new.exe",
                          dir + "Programs\\Velto Diagnostic\\Velto Diagnostic.exe",
                          dir + "Temp\\velto-diagnostic-update.lock");
  EXPECT_EQ(script, expected);
  EXPECT_NE(script.substr(0, 3), "\xEF\xBB\xBF");
}

// Holds for any paths: every LF is preceded by CR, there are 20 lines, and the last line is
// terminated too.
TEST(WindowsSwapScript, TwentyCrLfLines) {
  const std::string script = windows_swap_script("a", "b", "c");
  std::size_t lines = 0;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '\n') {
      ++lines;
      EXPECT_TRUE(i > 0 && script[i - 1] == '\r') << "bare LF at " << i;
    }
  }
  EXPECT_EQ(lines, 20u);
  EXPECT_EQ(script.substr(script.size() - 2), "\r\n");
}

// The arguments are the download, the program, the lock file and the temporary folder, in that
// order, as the four error texts below show.
TEST(WindowsScriptPaths, RefusesOnlyWhatTheScriptCannotCarry) {
  // Every path is quoted in the script, so cmd's other specials are plain characters there;
  // the bytes are already in cmd's code page, so "Jos\x82" is José in code page 437.
  const std::string fine = "C:\\Users\\Jo Doe (IT)\\R&D\\a@b;c,d=e'f~1^|<>Jos\x82.exe";
  const std::string temp = "C:\\Users\\Jo Doe (IT)\\R&D\\Temp";
  // A path with cmd's other specials, a caret and a byte above 127 is accepted in every position.
  EXPECT_TRUE(check_windows_script_paths(fine, fine, fine, temp).ok());

  struct Case {
    std::string character;
    std::string problem;
  };
  const Case anywhere[] = {
      {"%", "holds \"%\", which cmd would rewrite"},
      {"!", "holds \"!\", which cmd would rewrite"},
      {"\"", "holds \"\"\", which cmd would rewrite"},
      {"\n", "holds a control character, which cmd would rewrite"},
      {"\t", "holds a control character, which cmd would rewrite"},
      {"\x7F", "holds a control character, which cmd would rewrite"},
  };
  for (const auto& [character, problem] : anywhere) {
    // The character goes into a folder name, and each position is checked on its own, so the error
    // must name the path that holds it.
    const std::string bad = "C:\\dir" + character + "\\app.exe";
    const auto download = check_windows_script_paths(bad, fine, fine, temp);
    const auto program = check_windows_script_paths(fine, bad, fine, temp);
    const auto lock = check_windows_script_paths(fine, fine, bad, temp);
    const auto folder = check_windows_script_paths(fine, fine, fine, bad);
    // ASSERT stops the case before error() is read from a result that succeeded.
    ASSERT_FALSE(download.ok() || program.ok() || lock.ok() || folder.ok()) << character;
    EXPECT_EQ(download.error(), "the download's path " + problem);
    EXPECT_EQ(program.error(), "the program's path " + problem);
    EXPECT_EQ(lock.error(), "the lock file's path " + problem);
    EXPECT_EQ(folder.error(), "the temporary folder's path " + problem);
  }

  // "call" doubles the carets of the script's path, which lies in the temporary folder.
  const auto caret = check_windows_script_paths(fine, fine, fine, "C:\\Temp^1");
  ASSERT_FALSE(caret.ok());
  EXPECT_EQ(caret.error(), "the temporary folder's path holds \"^\", which call would double");
}

TEST(SwapStartCommand, BothInterpretersSkipAutoRunCommands) {
  // An AutoRun "chcp 65001" would make cmd read the script's OEM bytes as UTF-8.
  const std::string cmd = "C:\\Windows\\system32\\cmd.exe";
  // Both cmd invocations get /D; "start" gets an empty title and /min, and the script runs through
  // "call" with its path quoted.
  EXPECT_EQ(swap_start_command(cmd, "C:\\Users\\Jo Doe\\Temp\\velto-diagnostic-update-42.cmd"),
            "\"" + cmd + "\" /D /C start \"\" /min \"" + cmd +
                "\" /D /C call \"C:\\Users\\Jo Doe\\Temp\\velto-diagnostic-update-42.cmd\"");
}

TEST(ShellQuote, SurvivesAnyPath) {
  EXPECT_EQ(shell_quote("/tmp/a b"), "'/tmp/a b'");
  // An embedded single quote closes the quoting, is written escaped, and the quoting reopens: it's
  // becomes 'it'\''s'.
  EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
  // Inside single quotes, $, backticks and double quotes are plain characters.
  EXPECT_EQ(shell_quote("$(x) `y` \"z\""), "'$(x) `y` \"z\"'");
}

}  // namespace
}  // namespace velto::updater
