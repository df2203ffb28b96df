// The search-path lookup and the environment helpers, on a temporary folder tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/search/search.h"
#include "platform/search/text.h"
#include "support/fake_programs.h"

namespace fs = std::filesystem;
namespace pl = velto::platform;

namespace {

// Each test gets a fresh folder under the system temporary directory, named with a random number
// so that concurrent runs do not collide. TearDown removes it through an error code, so a failed
// removal does not fail the test.
class Lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    root = fs::temp_directory_path() / ("velto-which-" + std::to_string(seed()));
    fs::create_directories(root);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Creates parent folders, then writes a one-byte file. With owner_all the owner may read, write
  // and execute; passing false leaves execute off, which NeedsTheExecuteBitOnLinux relies on.
  // Returns the absolute path so tests can compare against it.
  fs::path file(const fs::path& relative, bool executable = true) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << "x";
    fs::permissions(root / relative, executable ? fs::perms::owner_all
                                                : fs::perms::owner_read | fs::perms::owner_write);
    return root / relative;
  }
  // Goes through u8string so the text is UTF-8 on every platform, unlike string(), which on
  // Windows uses the narrow native encoding.
  std::string text(const fs::path& p) const {
    auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
  }
  // Joins the folders with ';' and sets list_separator to match, so the same data serves Linux and
  // Windows. The default list holds one empty extension, so the name is looked up as given. An
  // empty dirs list gives an empty path string.
  pl::SearchEnv env(std::vector<std::string> dirs, std::vector<std::string> extensions = {""}) {
    pl::SearchEnv e;
    std::string joined;
    for (auto& d : dirs) joined += (joined.empty() ? "" : ";") + d;
    e.path = joined;
    e.extensions = std::move(extensions);
    e.list_separator = ';';
    return e;
  }
  fs::path root;
};

}  // namespace

// Folder a is never created, so a missing folder is passed over; of the two real hits, b comes
// earlier in the path and wins.
TEST_F(Lookup, FirstEntryInPathOrderWins) {
  file("b/tool");
  file("c/tool");
  auto e = env({text(root / "a"), text(root / "b"), text(root / "c")});
  EXPECT_EQ(pl::find_on_search_path("tool", e), root / "b" / "tool");
}

// a/tool is a folder and must not count. c/tool is a symbolic link to a real file and is returned
// as the link's own path, not its target. The test is skipped where links cannot be made.
TEST_F(Lookup, FoldersDoNotCountButLinksDo) {
  fs::create_directories(root / "a" / "tool");
  file("b/real");
  fs::create_directories(root / "c");
  std::error_code ec;
  fs::create_symlink(root / "b" / "real", root / "c" / "tool", ec);
  if (ec) GTEST_SKIP() << "no symbolic links here";
  // A dangling link counts too: its own entry is what is looked at.
  fs::create_directories(root / "d");
  fs::create_symlink(root / "nowhere", root / "d" / "other", ec);
  auto e = env({text(root / "a"), text(root / "c"), text(root / "d")});
  EXPECT_EQ(pl::find_on_search_path("tool", e), root / "c" / "tool");
  EXPECT_EQ(pl::find_on_search_path("other", e), root / "d" / "other");
}

// With a profile set, "~" plus the native separator expands to root/home, and tool.COM wins
// because .COM comes first in the extension list, even though tool.EXE was created first. Without
// a profile, "~/bin" stays relative and finds nothing.
TEST_F(Lookup, ExtensionsInOrderAndTilde) {
  file("home/bin/tool.EXE");
  file("home/bin/tool.COM");
  auto e = env({"~" + std::string(1, static_cast<char>(fs::path::preferred_separator)) + "bin"},
               {".COM", ".EXE"});
  e.profile = text(root / "home");
  auto hit = pl::find_on_search_path("tool", e);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->filename(), "tool.COM");
  e.path = "~/bin";
  e.profile = std::nullopt;  // no profile folder: "~" stays as it is
  EXPECT_EQ(pl::find_on_search_path("tool", e), std::nullopt);
}

// a/tool exists, yet nothing is found in two cases: when there is no path value at all, and when
// the extension list is empty.
TEST_F(Lookup, NothingWithoutPath) {
  file("a/tool");
  pl::SearchEnv e = env({text(root / "a")});
  e.path = std::nullopt;
  EXPECT_EQ(pl::find_on_search_path("tool", e), std::nullopt);
  e.path = text(root / "a");
  e.extensions = {};  // Windows with PATHEXT unset or without "." entries
  EXPECT_EQ(pl::find_on_search_path("tool", e), std::nullopt);
}

// The working directory is set to root, where tool, rel/tool and "quoted dir/tool" all exist. Any
// lookup that treated ".", an empty entry or a relative entry as a folder would therefore hit a
// file and fail its case.
TEST_F(Lookup, QuotesAroundAnEntryGoEmptyAndRelativeEntriesNeverCount) {
  file("quoted dir/tool");
  file("rel/tool");
  file("tool");
  // The quotes wrap the whole entry; once they are stripped, a folder name containing a space is
  // still searched.
  const auto quoted = "\"" + text(root / "quoted dir") + "\"";
  const struct {
    std::string path;
    std::optional<fs::path> hit;
  } cases[] = {
      {quoted, root / "quoted dir" / "tool"},
      {"rel;;" + quoted, root / "quoted dir" / "tool"},
      {"rel", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {";", std::nullopt},
      {text(root / "none") + ";", std::nullopt},  // the trailing ";" must not mean "here"
  };
  // The working directory is process-wide, so it is changed only around the loop and set back
  // afterwards.
  const auto previous = fs::current_path();
  fs::current_path(root);
  for (const auto& c : cases) {
    auto e = env({});
    e.path = c.path;
    EXPECT_EQ(pl::find_on_search_path("tool", e), c.hit) << c.path;
  }
  fs::current_path(previous);
}

TEST_F(Lookup, FolderEntriesThatAreNotTextAreSkipped) {
  fs::create_directories(root / "a");
#ifdef _WIN32
  const auto odd = root / "a" /
                   fs::path(std::wstring(L"VpnAgent\xD800"
                                         L".exe"));
  const auto wanted = file("a/VpnAgentD.exe");
  const std::string name = "vpnagentd";
  const std::vector<std::string> extensions = {".EXE"};
#else
  const auto odd = root / "a" /
                   "vpn\xFF\xFE"
                   "agentd";
  const auto wanted = file("a/vpnagentd");
  const std::string name = "vpnagentd";
  const std::vector<std::string> extensions = {""};
#endif
  std::ofstream(odd) << "x";
  std::error_code ec;
  if (!fs::exists(odd, ec)) GTEST_SKIP() << "this file system refuses the name";
  std::optional<fs::path> hit;
  EXPECT_NO_THROW(hit = pl::find_on_search_path(name, env({text(root / "a")}, extensions)));
  EXPECT_EQ(hit, wanted);
}

// The expected results give folder_spelling this order: an exact match first (case one returns
// vpnagentd.EXE over VpnAgentD.exe), otherwise the earliest caseless match (case two returns
// VpnAgentD.exe before VPNAGENTD.EXE), otherwise the wanted name unchanged (cases three and four).
// The entry that is not text must not make the call throw.
TEST(FolderSpelling, ExactThenCaselessAndEntriesThatAreNotTextNeverMatch) {
#ifdef _WIN32
  const fs::path odd(
      std::wstring(L"VPNAGENTD\xD800"
                   L".EXE"));
#else
  const fs::path odd(
      std::string("VPNAGENTD\xFF"
                  ".EXE"));
#endif
  const struct {
    std::vector<fs::path> entries;
    fs::path spelling;
  } cases[] = {
      {{odd, "VpnAgentD.exe", "vpnagentd.EXE"}, "vpnagentd.EXE"},
      {{odd, "VpnAgentD.exe", "VPNAGENTD.EXE"}, "VpnAgentD.exe"},
      {{odd}, "vpnagentd.EXE"},
      {{}, "vpnagentd.EXE"},
  };
  for (const auto& c : cases) {
    fs::path spelling;
    EXPECT_NO_THROW(spelling = pl::folder_spelling(c.entries, "vpnagentd.EXE"));
    EXPECT_EQ(spelling, c.spelling);
  }
}

#ifdef _WIN32
TEST_F(Lookup, TakesTheFoldersSpelling) {
  file("a/VpnAgentD.exe");
  auto hit = pl::find_on_search_path("vpnagentd", env({text(root / "a")}, {".EXE"}));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->filename(), "VpnAgentD.exe");
}
#else
// a/tool comes first but lacks the execute bit, so with need_exec_bit set it is passed over and
// b/tool is returned.
TEST_F(Lookup, NeedsTheExecuteBitOnLinux) {
  file("a/tool", false);
  file("b/tool", true);
  auto e = env({text(root / "a"), text(root / "b")});
  e.need_exec_bit = true;
  EXPECT_EQ(pl::find_on_search_path("tool", e), root / "b" / "tool");
}
#endif

// On Linux the first PATH folder, other, does not exist, so finding probe-me in bin shows that ':'
// splits the real PATH. On Windows the undotted EXE entry in PATHEXT is dropped, yet .EXE still
// finds the file. Once PATH is removed, which returns nothing.
TEST_F(Lookup, WhichReadsTheEnvironment) {
  velto::testing::FakePrograms fakes;  // restores PATH afterwards
#ifdef _WIN32
  file("bin/probe-me.exe");
  velto::testing::set_env("PATHEXT", ".EXE;EXE;.BAT");
  velto::testing::set_env("PATH", text(root / "bin"));
#else
  file("bin/probe-me");
  velto::testing::set_env("PATH", text(root / "other") + ":" + text(root / "bin"));
#endif
  auto hit = pl::which("probe-me");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->parent_path(), root / "bin");
  velto::testing::unset_env("PATH");
  EXPECT_EQ(pl::which("probe-me"), std::nullopt);
}

// Empty entries and entries without a leading dot are dropped; the rest keep their order and case,
// so this list keeps three of its five entries.
TEST(SearchEnvironment, PathextKeepsDottedEntries) {
  EXPECT_EQ(pl::split_pathext(".COM;.EXE;;BAT;.cmd"),
            (std::vector<std::string>{".COM", ".EXE", ".cmd"}));
  EXPECT_TRUE(pl::split_pathext("").empty());
}

// With both variables unset, each function returns its C: default; a value set for ProgramFiles is
// returned unchanged. ProgramFiles is unset again at the end.
TEST(SearchEnvironment, ProgramFilesDefaults) {
  velto::testing::unset_env("ProgramFiles");
  velto::testing::unset_env("ProgramFiles(x86)");
  EXPECT_EQ(pl::program_files(), "C:\\Program Files");
  EXPECT_EQ(pl::program_files_x86(), "C:\\Program Files (x86)");
  velto::testing::set_env("ProgramFiles", "D:\\Apps");
  EXPECT_EQ(pl::program_files(), "D:\\Apps");
  velto::testing::unset_env("ProgramFiles");
}

// trim also strips the Unicode spaces U+3000 and U+00A0, not just ASCII whitespace. nonempty_lines
// accepts both \r\n and \n endings, trims each line and drops any line left empty.
TEST(Text, TrimAndLines) {
  EXPECT_EQ(pl::trim("\u3000 a b \r\n\u00A0"), "a b");
  EXPECT_EQ(pl::trim(" \t\r\n"), "");
  EXPECT_EQ(pl::nonempty_lines(" a\r\n\r\n  \n b \nc"), (std::vector<std::string>{"a", "b", "c"}));
}
