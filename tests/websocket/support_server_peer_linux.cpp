// Starting the Node peer with its standard input and output as the channel.
#include "websocket/support_server_peer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

// The child is spawned with this environment, so node inherits the variables the tests set, such
// as SSL_CERT_FILE.
extern char** environ;

namespace velto::testing {

// The pid and the parent's ends of the two pipes; -1 marks a descriptor that is not open or a
// child that never started.
struct SupportServerPeer::Process {
  pid_t pid = -1;
  int stdin_fd = -1;
  int stdout_fd = -1;

  // The input is closed first because the peer exits when its input ends; waitpid can then return
  // instead of blocking. The output is closed only after the child is gone.
  ~Process() {
    if (stdin_fd >= 0) close(stdin_fd);
    if (pid > 0) {
      int status = 0;
      waitpid(pid, &status, 0);
    }
    if (stdout_fd >= 0) close(stdout_fd);
  }
};

void SupportServerPeer::ProcessDeleter::operator()(Process* process) const { delete process; }

void SupportServerPeer::start_process(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"node"};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);

  // O_CLOEXEC keeps the parent's pipe ends out of the child; dup2 onto descriptors 0 and 1 gives
  // the child copies without that flag.
  int in_pipe[2];
  int out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    close(in_pipe[0]);
    close(in_pipe[1]);
    ADD_FAILURE() << "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The read end of in_pipe becomes node's stdin and the write end of out_pipe its stdout; stderr
  // stays shared with the test.
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "node", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends so that read() on stdout_fd sees end of file once node
  // exits.
  close(in_pipe[0]);
  close(out_pipe[1]);
  // The Process is built before rc is checked so that on failure its destructor closes both parent
  // ends; pid stays -1, so nothing is waited for and process_ stays null.
  std::unique_ptr<Process, ProcessDeleter> process(new Process);
  process->stdin_fd = in_pipe[1];
  process->stdout_fd = out_pipe[0];
  if (rc != 0) {
    ADD_FAILURE() << "cannot start node";
    return;
  }
  process->pid = pid;
  process_ = std::move(process);
}

std::size_t SupportServerPeer::read_some(char* buf, std::size_t size) {
  const ssize_t n = read(process_->stdout_fd, buf, size);
  // End of file (0) and errors (-1) both come out as 0, which the reader takes as the end of the
  // peer's output.
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// write may take fewer bytes than asked, so this loops. A failed or zero write drops the rest of
// the bytes without reporting it.
void SupportServerPeer::write_all(const std::string& bytes) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = write(process_->stdin_fd, bytes.data() + off, bytes.size() - off);
    if (n <= 0) break;
    off += static_cast<std::size_t>(n);
  }
}

void SupportServerPeer::end_input() {
  // std::exchange stores -1, so a second call or the destructor will not close the descriptor
  // again.
  if (process_->stdin_fd >= 0) close(std::exchange(process_->stdin_fd, -1));
}

}  // namespace velto::testing
