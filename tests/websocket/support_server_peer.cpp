// Collecting the Node peer's events on a thread, whatever channel the platform carries them on.
#include "websocket/support_server_peer.h"

#include <gtest/gtest.h>

#include <utility>

namespace velto::testing {

// The plain path serves both sides: node gets it unchanged, and under Wine a Windows program
// opens it too.
std::string tls_fixture(const std::string& name) {
  return std::string(VELTO_TEST_FIXTURES) + "/tls/" + name;
}

SupportServerPeer::SupportServerPeer(std::vector<std::string> options) {
  std::vector<std::string> args = {std::string(VELTO_TEST_FIXTURES) +
                                   "/../peers/support-server.mjs"};
  args.insert(args.end(), options.begin(), options.end());
  start_process(args);
  if (!process_) {
    ended_ = true;  // later waits fail at once instead of after the guard time
    return;
  }
  reader_ = std::thread([this] { read_events(); });
  port_ = wait_event("listening").value("port", 0);
}

SupportServerPeer::~SupportServerPeer() { stop(); }

void SupportServerPeer::stop() {
  if (process_) end_input();
  if (reader_.joinable()) reader_.join();
  process_.reset();  // waits for the process
}

std::string SupportServerPeer::base_url(const std::string& scheme, const std::string& host) const {
  return scheme + "://" + host + ":" + std::to_string(port_);
}

void SupportServerPeer::read_events() {
  std::string pending;
  char buf[65536];
  for (;;) {
    const std::size_t n = read_some(buf, sizeof buf);
    if (n == 0) break;
    pending.append(buf, n);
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

std::size_t SupportServerPeer::count_events(const std::string& name) {
  std::lock_guard lock(lock_);
  std::size_t count = 0;
  for (const auto& event : events_) count += event.value("event", "") == name ? 1 : 0;
  return count;
}

void SupportServerPeer::command(const nlohmann::json& command) {
  if (process_) write_all(command.dump() + "\n");
  wait_event("done");
}

}  // namespace velto::testing
