// The Linux folder for the lock and the swap script: only one that no other user can write.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support.h"
#include "updater/platform.h"
#include "updater/private_folder.h"

namespace velto::updater {
namespace {

using namespace test_support;

// The uid of the user named nobody, or 65534 when the system has no such entry.
uid_t nobody() {
  const passwd* entry = ::getpwnam("nobody");
  return entry != nullptr ? entry->pw_uid : 65534;
}

// Hands the folder to another user: for real as root, else by asking on that user's behalf.
uid_t give_away(const fs::path& folder) {
  // chown to another user succeeds only with the privilege to give files away; then the folder
  // really belongs to nobody and the caller asks as itself. Otherwise the folder stays ours, and
  // the returned uid, one above ours, makes it look owned by someone else.
  if (::chown(folder.c_str(), nobody(), static_cast<gid_t>(-1)) == 0) return ::geteuid();
  return ::geteuid() + 1;
}

fs::path make_folder(const fs::path& path, fs::perms mode) {
  fs::create_directories(path);
  fs::permissions(path, mode, fs::perm_options::replace);
  return path;
}

TEST(PrivateFolder, RefusesWhatAnotherUserCouldWriteOrSwap) {
  TempDir dir;
  const uid_t me = ::geteuid();
  // Only write access for others counts: 0700 and 0755 both pass.
  EXPECT_TRUE(check_private_folder(make_folder(dir.path() / "own", fs::perms::owner_all), me).ok());
  EXPECT_TRUE(check_private_folder(make_folder(dir.path() / "readable", fs::perms(0755)), me).ok());

  const fs::path others = make_folder(dir.path() / "others", fs::perms::owner_all);
  const uid_t asking = give_away(others);
  fs::create_directory_symlink(dir.path() / "own", dir.path() / "link");
  write_bytes(dir.path() / "file", "");
  // Group write (0770), world write (0703) and a sticky world-writable folder (01777) are all
  // refused; the link is refused although it points to a private folder, and a missing path
  // reports the system's error text.
  const std::pair<fs::path, std::string> refused[] = {
      {make_folder(dir.path() / "group", fs::perms(0770)), "can be written by other users"},
      {make_folder(dir.path() / "world", fs::perms(0703)), "can be written by other users"},
      {make_folder(dir.path() / "sticky", fs::perms(01777)), "can be written by other users"},
      {dir.path() / "link", "is a symbolic link"},
      {dir.path() / "file", "is not a folder"},
      {dir.path() / "missing", "No such file or directory"},
  };
  for (const auto& [path, why] : refused) {
    const auto checked = check_private_folder(path, me);
    ASSERT_FALSE(checked.ok()) << path;
    // Every refusal reads as the path, one space, then the reason.
    EXPECT_EQ(checked.error(), path.string() + " " + why);
  }
  // Checked on behalf of the uid give_away returned, the folder belongs to another user either
  // way.
  const auto taken = check_private_folder(others, asking);
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error(), others.string() + " belongs to another user");
}

TEST(PrivateFolder, TakesTheRuntimeFolderElseMakesOneUnderTheTemporaryFolder) {
  TempDir dir;
  const uid_t me = ::geteuid();
  const fs::path runtime = make_folder(dir.path() / "run", fs::perms::owner_all);
  const fs::path tmp = make_folder(dir.path() / "tmp", fs::perms(01777));
  const fs::path own = tmp / ("velto-diagnostic-" + std::to_string(me));

  // A private runtime folder is taken as it is, and nothing is created under the temporary folder.
  EXPECT_EQ(private_folder(runtime.c_str(), tmp.c_str(), me).value(), runtime);
  EXPECT_FALSE(fs::exists(own));

  // A runtime folder that is unset, relative or not private gives way to a folder of ours.
  const fs::path open_runtime = make_folder(dir.path() / "open run", fs::perms(0777));
  // Unset, empty, relative and world-writable runtime folders all fall back to
  // velto-diagnostic-<uid> under tmp; from the second pass on, that folder already exists and must
  // be accepted again.
  for (const char* runtime_dir :
       {static_cast<const char*>(nullptr), "", "run", open_runtime.c_str()}) {
    const auto folder = private_folder(runtime_dir, tmp.c_str(), me);
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(folder.value(), own);
    struct stat info {};
    ASSERT_EQ(::lstat(own.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The folder made or found must be a real folder with mode exactly 0700.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
  }
}

TEST(PrivateFolder, RefusesAFolderPlantedUnderItsName) {
  TempDir dir;
  const uid_t me = ::geteuid();
  const fs::path tmp = make_folder(dir.path() / "tmp", fs::perms(01777));
  const fs::path own = tmp / ("velto-diagnostic-" + std::to_string(me));
  const fs::path elsewhere = make_folder(dir.path() / "elsewhere", fs::perms::owner_all);

  // A link planted at the folder's name is refused, not followed into elsewhere.
  fs::create_directory_symlink(elsewhere, own);
  auto folder = private_folder(nullptr, tmp.c_str(), me);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), own.string() + " is a symbolic link");
  fs::remove(own);

  // Next, a real folder at that name that others can write is refused.
  make_folder(own, fs::perms(0777));
  folder = private_folder(nullptr, tmp.c_str(), me);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), own.string() + " can be written by other users");

  fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
  // Last, a private folder owned by nobody; giving it away needs root, so without root the test
  // stops here.
  if (::chown(own.c_str(), nobody(), static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "giving a folder away needs root";
  }
  folder = private_folder(nullptr, tmp.c_str(), me);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), own.string() + " belongs to another user");
}

// The real temp_folder result must be a folder, not a link, owned by this user and with no group
// or world write bits (mask 022).
TEST(LinuxLayer, UpdateFilesGoToAFolderOfOurOwn) {
  const auto folder = temp_folder();
  ASSERT_TRUE(folder.ok()) << folder.error();
  struct stat info {};
  ASSERT_EQ(::lstat(folder.value().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(info.st_mode & 022, 0u) << folder.value();
}

}  // namespace
}  // namespace velto::updater
