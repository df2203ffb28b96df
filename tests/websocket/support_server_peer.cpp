// Starting the Node peer with pipes and collecting its events on a thread.
#include "websocket/support_server_peer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <utility>

extern char** environ;

namespace velto::testing {

namespace {
// Only a guard against a hung peer; a loaded machine answers in far less.
constexpr auto kGuard = std::chrono::seconds(60);
}  // namespace

std::string tls_fixture(const std::string& name) {
  return std::string(VELTO_TEST_FIXTURES) + "/tls/" + name;
}

SupportServerPeer::SupportServerPeer(std::vector<std::string> options) {
  const std::string script = std::string(VELTO_TEST_FIXTURES) + "/../peers/support-server.mjs";
  std::vector<std::string> args = {"node", script};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in_pipe[2];
  int out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "node", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in_pipe[0]);
  close(out_pipe[1]);
  stdin_fd_ = in_pipe[1];
  stdout_fd_ = out_pipe[0];
  if (rc != 0) {
    ADD_FAILURE() << "cannot start node";
    return;
  }
  pid_ = pid;
  reader_ = std::thread([this] { read_events(); });
  port_ = wait_event("listening").value("port", 0);
}

SupportServerPeer::~SupportServerPeer() { stop(); }

void SupportServerPeer::stop() {
  if (stdin_fd_ >= 0) close(std::exchange(stdin_fd_, -1));  // the peer exits when its input ends
  if (pid_ > 0) {
    int status = 0;
    waitpid(std::exchange(pid_, -1), &status, 0);
  }
  if (reader_.joinable()) reader_.join();
  if (stdout_fd_ >= 0) close(std::exchange(stdout_fd_, -1));
}

std::string SupportServerPeer::base_url(const std::string& scheme, const std::string& host) const {
  return scheme + "://" + host + ":" + std::to_string(port_);
}

void SupportServerPeer::read_events() {
  std::string pending;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(stdout_fd_, buf, sizeof buf);
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      auto event = nlohmann::json::parse(pending.substr(0, nl), nullptr, false);
      pending.erase(0, nl + 1);
      if (event.is_discarded()) continue;
      std::lock_guard lock(lock_);
      events_.push_back(std::move(event));
      changed_.notify_all();
    }
  }
  std::lock_guard lock(lock_);
  ended_ = true;
  changed_.notify_all();
}

nlohmann::json SupportServerPeer::wait_event(const std::string& name) {
  std::unique_lock lock(lock_);
  const auto deadline = std::chrono::steady_clock::now() + kGuard;
  for (;;) {
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (it->value("event", "") == name) {
        auto event = std::move(*it);
        events_.erase(it);
        return event;
      }
    }
    if (ended_) {
      ADD_FAILURE() << "peer ended before event " << name;
      return nlohmann::json::object();
    }
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      ADD_FAILURE() << "no event " << name << " from the peer";
      return nlohmann::json::object();
    }
  }
}

void SupportServerPeer::command(const nlohmann::json& command) {
  const std::string line = command.dump() + "\n";
  std::size_t off = 0;
  while (off < line.size()) {
    const ssize_t n = write(stdin_fd_, line.data() + off, line.size() - off);
    if (n <= 0) break;
    off += static_cast<std::size_t>(n);
  }
  wait_event("done");
}

}  // namespace velto::testing
