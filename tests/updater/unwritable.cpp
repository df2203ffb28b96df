// The immutable flag through the file-system ioctl; the read-only bind mount in a mount
// namespace of this process's own, so nothing outside the test sees it.
#include "unwritable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace velto::updater::test_support {
namespace {

std::string error_text(int error) { return std::generic_category().message(error); }

// Sets or clears the immutable flag; 0 or the errno.
int set_immutable(const std::filesystem::path& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  int flags = 0;
  int error = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    error = errno;
  } else {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) error = errno;
  }
  ::close(fd);
  return error;
}

// A private mount namespace for this thread, with the path bind-mounted read-only on itself.
int mount_read_only(const std::filesystem::path& path) {
  if (::unshare(CLONE_NEWNS) != 0) return errno;
  // Nothing mounted here may reach the mount namespace the rest of the machine uses.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
  if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) return errno;
  if (::mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    const int error = errno;
    ::umount2(path.c_str(), MNT_DETACH);
    return error;
  }
  return 0;
}

}  // namespace

Unwritable::Unwritable(std::filesystem::path path, std::initializer_list<Means> means)
    : path_(std::move(path)) {
  for (const Means m : means) {
    const bool flag = m == Means::immutable_flag;
    const int error = flag ? set_immutable(path_, true) : mount_read_only(path_);
    if (error == 0) {
      staged_ = m;
      return;
    }
    if (!why_not_.empty()) why_not_ += "; ";
    why_not_ += (flag ? "no immutable flag: " : "no read-only bind mount: ") + error_text(error);
  }
}

Unwritable::~Unwritable() {
  if (staged_ == Means::immutable_flag) set_immutable(path_, false);
  if (staged_ == Means::read_only_mount) ::umount2(path_.c_str(), MNT_DETACH);
}

std::string Unwritable::refusal() const {
  return error_text(staged_ == Means::read_only_mount ? EROFS : EPERM);
}

}  // namespace velto::updater::test_support
