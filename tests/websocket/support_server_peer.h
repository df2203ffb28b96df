// The Node support-server peer (tests/peers/support-server.mjs) run as a child process: the
// test reads its JSON-line events and writes it JSON-line commands.
#pragma once

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto::testing {

class SupportServerPeer {
 public:
  // Extra options such as {"--tls", cert, key} or {"--reject", "404"}.
  explicit SupportServerPeer(std::vector<std::string> options = {});
  ~SupportServerPeer();

  int port() const { return port_; }
  std::string base_url(const std::string& scheme = "ws",
                       const std::string& host = "127.0.0.1") const;

  // The next event with this name (earlier events of other names are kept). Fails the test
  // when the peer ends or nothing comes within a generous guard time.
  nlohmann::json wait_event(const std::string& name);
  void command(const nlohmann::json& command);  // and waits for its "done"

  // Ends the peer (its connections drop) and waits for it. Idempotent.
  void stop();

 private:
  void read_events();

  int pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int port_ = 0;
  std::thread reader_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<nlohmann::json> events_;
  bool ended_ = false;
};

// tests/fixtures/tls/NAME
std::string tls_fixture(const std::string& name);

}  // namespace velto::testing
