// The Node support-server peer (tests/peers/support-server.mjs) run as a child process: the
// test reads its JSON-line events and writes it JSON-line commands.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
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
  // How many events with this name came and were not taken; after stop(), every one it sent.
  std::size_t count_events(const std::string& name);

  // Ends the peer (its connections drop) and waits for it. Idempotent.
  void stop();

 private:
  // Only a guard against a hung peer; a loaded machine answers in far less.
  static constexpr std::chrono::seconds kGuard{60};

  // The node process and the channel its lines travel on; each platform's file defines it.
  struct Process;
  struct ProcessDeleter {
    void operator()(Process* process) const;
  };

  // Per platform. start_process() sets process_ or fails the test; read_some() runs on the
  // reader thread and returns 0 once the peer's output ends.
  void start_process(const std::vector<std::string>& args);
  std::size_t read_some(char* buf, std::size_t size);
  void write_all(const std::string& bytes);
  void end_input();  // the peer exits when its input ends

  void read_events();

  std::unique_ptr<Process, ProcessDeleter> process_;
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
