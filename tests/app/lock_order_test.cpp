// Every lock of the session core in use at once on a small pool: page calls nesting APP_STATE,
// WS_CLIENT and a client's flags, status writes, the poller and the read loop storing flags.
// Any lock taken against the program's order, or held across a wait it should not be, hangs.
#include "app/commands.h"
#include "app/state.h"
#include "websocket/client.h"
#include "websocket/support_server_peer.h"
#include "websocket/test_support.h"

#include <gtest/gtest.h>

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using testing::run_sync;

runtime::Task<void> page_calls(AppStateLock& state, websocket::ClientSlot slot, int rounds,
                               std::atomic<int>& seen_agent) {
  for (int i = 0; i < rounds; ++i) {
    const std::string answer = co_await get_current_state(state, slot);
    if (answer.find("\"agent_connected\":true") != std::string::npos) ++seen_agent;
  }
}

runtime::Task<void> status_changes(AppHandle& app, AppStateLock& state, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    co_await set_status(app, i % 2 ? "sending" : "ready", std::to_string(i), state);
  }
}

runtime::Task<void> store(websocket::ClientSlot slot, websocket::WsClient client) {
  auto guard = co_await slot->write();
  guard->emplace(std::move(client));
}

TEST(LockOrder, PageCallsStatusWritesPollerAndReadLoopTogetherNeverHang) {
  auto ws_log = testing::LogCapture::attach("velto_diagnostic_lib::websocket");
  testing::SupportServerPeer peer;
  AppStateLock state(initial_app_state());
  auto slot = std::make_shared<runtime::RwLock<std::optional<websocket::WsClient>>>();
  auto app = std::make_shared<testing::RecordingApp>();

  websocket::WsClient client("LOCKS2");
  ASSERT_FALSE(run_sync(client.connect(peer.base_url())));
  run_sync(store(slot, std::move(client)));
  runtime::spawn(websocket::connection_status_poller(app, slot, 1ms));

  runtime::Runtime pool(runtime::Flavor::multi_thread, 2);
  std::atomic<int> seen_agent{0};
  std::vector<std::future<void>> running;
  for (int i = 0; i < 8; ++i) {
    running.push_back(boost::asio::co_spawn(
        pool.executor(), page_calls(state, slot, 300, seen_agent), boost::asio::use_future));
  }
  for (int i = 0; i < 2; ++i) {
    running.push_back(boost::asio::co_spawn(pool.executor(), status_changes(*app, state, 300),
                                            boost::asio::use_future));
  }
  for (int i = 0; i < 40; ++i) {
    const std::string text =
        std::string(R"({"type":"status","agent_connected":)") + (i % 2 ? "false" : "true") + "}";
    peer.command({{"cmd", "send"}, {"text", text}});
  }
  for (auto& f : running) f.get();

  peer.stop();
  ws_log->wait_for("ws: read loop ended");
  EXPECT_GT(app->names().size(), 600u);
}

}  // namespace
}  // namespace velto::app
