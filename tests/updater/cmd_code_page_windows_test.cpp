// The swap script's paths in the code page cmd reads it in, with the system's own conversion.
#include <gtest/gtest.h>
#include <windows.h>

#include "updater/cmd_code_page.h"
#include "updater/swap_script.h"

namespace velto::updater {
namespace {

namespace fs = std::filesystem;

TEST(CmdCodePage, PathsGoInAsCmdReadsThemOrAreRefused) {
  struct Case {
    unsigned code_page;
    std::wstring program_folder;
    std::wstring temp_folder;
    // The program folder's bytes in the script, or else the error.
    std::string bytes;
    std::string error = {};
  };
  const Case cases[] = {
      {437, L"C:\\Users\\Jo Doe\\Downloads", L"C:\\Temp", "C:\\Users\\Jo Doe\\Downloads"},
      {437, L"C:\\Users\\Jos\u00E9", L"C:\\Temp", "C:\\Users\\Jos\x82"},
      {850, L"C:\\Users\\Jos\u00E9", L"C:\\Temp", "C:\\Users\\Jos\x82"},
      {850, L"C:\\Users\\S\u00F8ren", L"C:\\Temp", "C:\\Users\\S\x9Bren"},
      {437, L"C:\\Users\\S\u00F8ren", L"C:\\Temp", "",
       "the program's path holds a character that code page 437 cannot hold"},
      {437, L"C:\\\u65E5\u672C", L"C:\\Temp", "",
       "the program's path holds a character that code page 437 cannot hold"},
      {65001, L"C:\\\u65E5\u672C", L"C:\\Temp", "C:\\\xE6\x97\xA5\xE6\x9C\xAC"},
      // A full-width percent sign is refused, never written as cmd's '%'.
      {437, L"C:\\100\uFF05 sure", L"C:\\Temp", "",
       "the program's path holds a character that code page 437 cannot hold"},
      {437, L"C:\\100% sure", L"C:\\Temp", "",
       "the program's path holds \"%\", which cmd would rewrite"},
      {437, L"C:\\R&D (new)", L"C:\\Temp", "C:\\R&D (new)"},
      {437, L"C:\\R&D (new)", L"C:\\Temp^1", "",
       "the temporary folder's path holds \"^\", which call would double"},
      {932, L"C:\\Apps", L"C:\\Temp^1", "",
       "the temporary folder's path holds \"^\", which call would double"},
      {437, L"C:\\Apps", L"C:\\Temp!", "",
       "the lock file's path holds \"!\", which cmd would rewrite"},
      {437, L"C:\\Apps", L"C:\\Users\\\u0141ukasz\\Temp", "",
       "the lock file's path holds a character that code page 437 cannot hold"},
  };
  for (const auto& c : cases) {
    const fs::path exe = fs::path(c.program_folder) / L"Velto Diagnostic.exe";
    const fs::path download = fs::path(c.program_folder) / L"Velto Diagnostic.new.exe";
    const fs::path lock = fs::path(c.temp_folder) / L"velto-diagnostic-update.lock";
    const auto script = windows_swap_script_in(download, exe, lock, c.code_page);
    if (c.error.empty()) {
      const std::string& folder = c.bytes;
      ASSERT_TRUE(script.ok()) << folder << ": " << script.error();
      // ASCII temporary folders here, so the lock goes in as it is.
      const std::string lock_bytes =
          fs::path(c.temp_folder).string() + "\\velto-diagnostic-update.lock";
      EXPECT_EQ(script.value(), windows_swap_script(folder + "\\Velto Diagnostic.new.exe",
                                                    folder + "\\Velto Diagnostic.exe", lock_bytes))
          << folder;
    } else {
      ASSERT_FALSE(script.ok()) << c.error;
      EXPECT_EQ(script.error(), c.error);
    }
  }
}

TEST(CmdCodePage, ACaretIsJudgedOnCharactersNotBytes) {
  // In code pages 932, 936 and 950 a character's second byte may be that of '^': in 932, タ
  // is 83 5E. Only the call line, which reaches cmd as UTF-16, doubles carets.
  const fs::path folder = L"C:\\Users\\\u30BF\u30CA\u30AB\\AppData\\Local\\Temp";
  const auto script = windows_swap_script_in(L"C:\\Apps\\Velto.new.exe", L"C:\\Apps\\Velto.exe",
                                             folder / L"velto-diagnostic-update.lock", 932);
  ASSERT_TRUE(script.ok()) << script.error();
  EXPECT_EQ(script.value(),
            windows_swap_script("C:\\Apps\\Velto.new.exe", "C:\\Apps\\Velto.exe",
                                "C:\\Users\\\x83\x5E\x83\x69\x83\x4A"
                                "\\AppData\\Local\\Temp\\velto-diagnostic-update.lock"));
}

TEST(CmdCodePage, TextWithoutAnExactEqualHasNoBytes) {
  EXPECT_EQ(to_code_page(L"", 437), "");
  EXPECT_EQ(to_code_page(L"a\u00FCb", 437),
            "a\x81"
            "b");
  EXPECT_EQ(to_code_page(L"\uFF05", 437), std::nullopt);
  EXPECT_EQ(to_code_page(L"\u00F8", 1252), "\xF8");
  EXPECT_EQ(to_code_page(L"\u0141", 1252), std::nullopt);
}

}  // namespace
}  // namespace velto::updater
