// Starting programs on Linux: posix_spawn with standard input on /dev/null and both output
// pipes drained together with poll(), so a child that writes a lot to both never stalls.
#include "platform/process.h"

#include "platform/process/lookup.h"
#include "platform/text.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Passed to posix_spawn, so the child gets this process's environment.
extern char** environ;

namespace velto::platform {
namespace {

// Both ends are opened close-on-exec; only the dup2 copies that the spawn actions make in the
// child survive its exec. The destructor closes whatever end is still open on any return.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  ~Pipe() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end = fds[0];
    write_end = fds[1];
    return true;
  }
  // Needed before reading: a read end reaches end of file only when every write end is closed, and
  // this process holds one of each.
  void close_write() {
    ::close(write_end);
    write_end = -1;
  }
};

// exit_code stays -1 unless the child exited normally and both pipes were read without error.
struct Outcome {
  bool started = false;
  int exit_code = -1;
  std::string out;
};

Outcome spawn_and_wait(const std::string& program, const std::vector<std::string>& args) {
  Outcome outcome;
  const auto path = locate_program(program);
  if (!path) return outcome;

  Pipe out, err;
  if (!out.open() || !err.open()) return outcome;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write_end, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write_end, STDERR_FILENO);
  // Nothing else of ours, such as the support-server socket, which Asio opens inheritable.
  if (posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return outcome;
  }

  std::vector<char*> argv;
  // argv[0] is the program as the caller wrote it, not the path found by the lookup.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int spawn_error =
      ::posix_spawn(&pid, path->c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Closed before the spawn error is checked, so both paths drop this side's write ends.
  out.close_write();
  err.close_write();
  if (spawn_error != 0) return outcome;
  outcome.started = true;

  // Drain both pipes until both reach end of file; standard error is read and dropped.
  pollfd fds[2] = {{out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}};
  char buffer[65536];
  bool read_failed = false;
  // A drained pipe is marked with fd -1, which poll skips, and the loop ends once both are marked.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      read_failed = true;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const auto count = ::read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        if (i == 0) outcome.out.append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        if (count < 0) read_failed = true;
        fds[i].fd = -1;
      }
    }
  }

  int status = 0;
  // A failure other than EINTR returns with started set and exit_code still -1.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return outcome;
  }
  // A child ended by a signal leaves exit_code at -1, which run_command treats as failure.
  if (!read_failed && WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  return outcome;
}

}  // namespace

std::optional<std::string> run_command(const std::string& program,
                                       const std::vector<std::string>& args) {
  auto outcome = spawn_and_wait(program, args);
  // Not started, not found, killed or nonzero exit all give nothing.
  if (!outcome.started || outcome.exit_code != 0) return std::nullopt;
  return utf8_lossy(outcome.out);
}

bool is_elevated() {
  // Only the exit code matters; the output is discarded.
  const auto outcome = spawn_and_wait("net", {"session"});
  return outcome.started && outcome.exit_code == 0;
}

}  // namespace velto::platform
