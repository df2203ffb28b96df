// Choosing, making and checking the updater's own folder on Linux.
#include "updater/private_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

namespace velto::updater {
namespace {

// An absolute path from the environment, or nothing for an unset, empty or relative one.
std::optional<std::filesystem::path> absolute_path(const char* value) {
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

Status check_private_folder(const std::filesystem::path& folder, uid_t owner) {
  // lstat: a link is refused, never followed.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    return fail(folder.string() + " " + std::generic_category().message(errno));
  }
  if (S_ISLNK(info.st_mode)) return fail(folder.string() + " is a symbolic link");
  if (!S_ISDIR(info.st_mode)) return fail(folder.string() + " is not a folder");
  if (info.st_uid != owner) return fail(folder.string() + " belongs to another user");
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return fail(folder.string() + " can be written by other users");
  }
  return success();
}

Expected<std::filesystem::path> private_folder(const char* runtime_dir, const char* tmpdir,
                                               uid_t uid) {
  if (const auto runtime = absolute_path(runtime_dir)) {
    if (check_private_folder(*runtime, uid)) return *runtime;
  }
  const auto folder =
      absolute_path(tmpdir).value_or("/tmp") / ("velto-diagnostic-" + std::to_string(uid));
  // An existing one is checked like a new one: someone else may have made it first.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail(folder.string() + " " + std::generic_category().message(errno));
  }
  if (const auto checked = check_private_folder(folder, uid); !checked) {
    return fail(checked.error());
  }
  return folder;
}

}  // namespace velto::updater
