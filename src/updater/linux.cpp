// The Linux layer of the updater: /proc for the executable, a folder of our own for the
// lock and the script, and a detached /bin/sh for the script.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "updater/files.h"
#include "updater/platform.h"
#include "updater/private_folder.h"
#include "updater/swap_script.h"

namespace velto::updater {

std::optional<std::string> platform_key() {
  const auto arch = architecture_name();
  if (!arch) return std::nullopt;
  return "linux-" + *arch;
}

Expected<std::filesystem::path> current_exe() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(ec.message());
  return path;
}

Expected<std::filesystem::path> temp_folder() {
  return private_folder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), ::geteuid());
}

Status check_can_write_over(const std::filesystem::path& file) {
  // The effective user's permission, as the detached script will have it; the kernel also
  // answers for the immutable flag and a read-only mount here.
  if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
    return fail(std::generic_category().message(errno));
  }
  return success();
}

Status check_can_create(const std::filesystem::path& file) {
  const int created = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (created >= 0) {
    ::close(created);
    ::unlink(file.c_str());
    return success();
  }
  if (errno != EEXIST) return fail(std::generic_category().message(errno));
  // A file is there already (a leftover the clean-up could not remove): the download
  // replaces it, so it must open for writing. Opened without truncating, it stays as it is.
  const int existing = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (existing < 0) return fail(std::generic_category().message(errno));
  ::close(existing);
  return success();
}

std::uint32_t process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::string swap_script_name(std::uint32_t pid) {
  return "velto-diagnostic-update-" + std::to_string(pid) + ".sh";
}

Expected<std::string> swap_script_text(const std::filesystem::path& download,
                                       const std::filesystem::path& exe,
                                       const std::filesystem::path& lock) {
  // Single quotes carry any path through the shell.
  return linux_swap_script(download.string(), exe.string(), lock.string());
}

Status write_swap_script(const std::filesystem::path& script, std::string_view text) {
  // Whatever lies at the name (a stale script of ours, or a link) goes first; the new file
  // is then ours alone, and a link that reappears in between makes the create fail.
  ::unlink(script.c_str());
  const int fd = ::open(script.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(std::generic_category().message(errno));
  while (!text.empty()) {
    const ssize_t wrote = ::write(fd, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const int error = wrote < 0 ? errno : EIO;
      ::close(fd);
      return fail(std::generic_category().message(error));
    }
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  if (::close(fd) != 0) return fail(std::generic_category().message(errno));
  return success();
}

Status start_swap_script(const std::filesystem::path& script) {
  // Double fork: the script gets its own session and is adopted by init, so it outlives
  // this process and leaves no zombie behind. A close-on-exec pipe carries an exec failure
  // back; it reads empty once the exec has happened.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail(std::generic_category().message(errno));
  const std::string script_path = script.string();
  rlimit files{};
  const int open_max = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536
                           ? static_cast<int>(files.rlim_cur)
                           : 65536;
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return fail(std::generic_category().message(error));
  }
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
      const int error = errno;
      (void)!::write(report[1], &error, sizeof error);
      ::_exit(1);
    }
    if (grandchild == 0) {
      // Blocked signals and ignored SIGPIPE would carry over into the script.
      sigset_t none;
      ::sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::signal(SIGPIPE, SIG_DFL);
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      // The script and the program it restarts get nothing else of ours: they would keep the
      // old support-server connection (Asio opens sockets inheritable) open for good. Marked
      // close-on-exec rather than closed, so an exec failure can still be reported.
      if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < open_max; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
      char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>(script_path.c_str()),
                            nullptr};
      ::execv("/bin/sh", argv);
      const int error = errno;
      (void)!::write(report[1], &error, sizeof error);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error))
    return fail(std::generic_category().message(error));
  return success();
}

}  // namespace velto::updater
