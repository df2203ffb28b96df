// The download's name, the lock's age rule and Base64.
#include <gtest/gtest.h>

#include "updater/base64.h"
#include "updater/files.h"
#include "updater/platform.h"

namespace velto::updater {
namespace {

// Only the last extension is replaced by ".new.exe", and a name with none gets ".new.exe"
// appended. A dot in a folder name, a leading dot and a trailing dot do not count as an extension.
TEST(NewExePath, ReplacesTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"app.exe", "app.new.exe"},
      {"dir/Velto Diagnostic.exe", "dir/Velto Diagnostic.new.exe"},
      {"dir/app", "dir/app.new.exe"},
      {"dir/app.tar.gz", "dir/app.tar.new.exe"},
      {"dir.d/app", "dir.d/app.new.exe"},
      {"dir/.hidden", "dir/.hidden.new.exe"},
      {"dir/app.", "dir/app.new.exe"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(new_exe_path(in), std::filesystem::path(out)) << in;
  }
}

// The boundary sits between 599,999,999 and 600,000,000 ticks, which is 60 seconds at 10,000,000
// ticks per second. Any write time in the future stays fresh.
TEST(LockFreshness, SixtySecondsAndTheFuture) {
  constexpr Ticks now = 1'800'000'000LL * kTicksPerSecond;
  const std::pair<Ticks, bool> cases[] = {
      {now, true},
      {now - 59 * kTicksPerSecond, true},
      {now - 599'999'999, true},
      {now - 600'000'000, false},
      {now - 61 * kTicksPerSecond, false},
      {now - 3600 * kTicksPerSecond, false},
      {now + 1, true},
      {now + 3600 * kTicksPerSecond, true},
  };
  for (const auto& [last_write, fresh] : cases) {
    EXPECT_EQ(lock_is_fresh(now, last_write), fresh) << (now - last_write);
  }
}

TEST(Base64, DecodesStrictly) {
  EXPECT_EQ(decode_base64(""), "");
  EXPECT_EQ(decode_base64("Zg=="), "f");
  EXPECT_EQ(decode_base64("Zm8="), "fo");
  EXPECT_EQ(decode_base64("Zm9v"), "foo");
  EXPECT_EQ(decode_base64("+/+/"), "\xFB\xFF\xBF");
  // Rejected inputs: missing or surplus padding, a newline, "=" before the end, "-" from the
  // URL-safe alphabet, and a space. Only complete four-character groups of the standard alphabet
  // decode.
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v\n", "Zm=v", "Zm9-", "Zm 9"}) {
    EXPECT_FALSE(decode_base64(bad).has_value()) << bad;
  }
}

TEST(PlatformKey, NamesThisBuildsPlatform) {
  const auto key = platform_key();
  ASSERT_TRUE(key.has_value());
#if defined(_WIN32)
  EXPECT_EQ(*key, "windows-x86_64");
#else
  // Outside Windows, only the "linux-" prefix is fixed; the architecture part is not checked.
  EXPECT_EQ(key->rfind("linux-", 0), 0u) << *key;
#endif
}

}  // namespace
}  // namespace velto::updater
