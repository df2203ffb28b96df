// The Linux side: getrandom and posix_spawn with two pipes drained by poll.
#include "app/os/os.h"

#include "platform/os_error.h"
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

// The parent's environment, handed to posix_spawn so the child inherits it unchanged.
extern char** environ;

namespace velto::app::os {

std::optional<std::uint32_t> secure_random_u32(std::string& error) {
  std::uint32_t value = 0;
  auto* p = reinterpret_cast<unsigned char*>(&value);
  std::size_t got = 0;
  // getrandom may fill fewer bytes than asked for, so the loop continues until all four bytes are
  // set.
  while (got < sizeof value) {
    const ssize_t n = getrandom(p + got, sizeof value - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // Without GRND_NONBLOCK nothing but a signal is worth retrying.
      error = "secure random generator failed: " + platform::os_error_text(errno);
      return std::nullopt;
    }
  }
  return value;
}

std::optional<ProcessOutput> run_captured(const std::string& program,
                                          const std::vector<std::string>& args,
                                          std::string& start_error) {
  for (const auto& a : args) {
    // A nul inside an argument would silently cut it short when passed through c_str(), so such
    // input is refused before anything is started.
    if (a.find('\0') != std::string::npos) {
      start_error = "nul byte found in provided data";
      return std::nullopt;
    }
  }
  // The one lookup every child of ours goes through, which never searches the current folder.
  const auto path = platform::find_program(program);
  if (!path) {
    start_error = platform::os_error_text(ENOENT);
    return std::nullopt;
  }
  int out_pipe[2];
  int err_pipe[2];
  // O_CLOEXEC keeps these pipe ends out of any other child started meanwhile; the child still gets
  // ends 1 and 2, because dup2 clears the flag on the copies.
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    start_error = platform::os_error_text(errno);
    return std::nullopt;
  }
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    start_error = platform::os_error_text(errno);
    close(out_pipe[0]);
    close(out_pipe[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, so a child that reads it sees end of file at once instead of
  // waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // Nothing else of ours: powershell may outlive the support-server connection's end.
  const int closing = posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // If the close-from action could not be added, its error is used as the start error and no
  // process is spawned.
  const int rc = closing != 0
                     ? closing
                     : posix_spawn(&pid, path->c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must be closed before the drain, or reads would never see end of file
  // and the loop would never end.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    start_error = platform::os_error_text(rc);
    return std::nullopt;
  }

  ProcessOutput output;
  // Both pipes are polled together, so a child that fills the standard error pipe while we wait on
  // standard output cannot stall both sides.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&output.stdout_text, &output.stderr_text};
  int open_count = 2;
  char buf[8192];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Streams already closed are marked -1, and poll ignores negative descriptors, so they
      // report no events.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  // waitpid is retried on EINTR, so the child is always reaped before its status is read.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal reports -1; for example, exit(3) gives 3, but SIGKILL gives -1.
  output.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

}  // namespace velto::app::os
