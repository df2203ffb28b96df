// connection_status_poller: silent while WS_CLIENT is empty, then one snapshot per period.
#include "websocket/client.h"

#include "websocket/support_server_peer.h"
#include "websocket/test_support.h"

#include <gtest/gtest.h>

#include <thread>

namespace velto::websocket {
namespace {

using namespace std::chrono_literals;
using testing::RecordingApp;
using testing::run_sync;

runtime::Task<void> store(ClientSlot slot, WsClient client) {
  auto guard = co_await slot->write();
  guard->emplace(std::move(client));
}

TEST(ConnectionStatusPoller, SilentWhileTheSlotIsEmptyThenSendsTheSnapshot) {
  auto log = testing::LogCapture::attach(testing::kWsLogTarget);
  auto app = std::make_shared<RecordingApp>();
  ClientSlot slot = std::make_shared<runtime::RwLock<std::optional<WsClient>>>();
  runtime::spawn(connection_status_poller(app, slot, 20ms));
  std::this_thread::sleep_for(300ms);  // many periods
  EXPECT_TRUE(app->events().empty());

  testing::SupportServerPeer peer;
  WsClient client("QWERTY");
  ASSERT_FALSE(run_sync(client.connect(peer.base_url())));
  run_sync(store(slot, std::move(client)));
  auto event = app->wait_for("diagnostic-connection-status");
  EXPECT_EQ(event.payload, R"({"connected":true,"code":"QWERTY","agent_connected":false})");

  peer.command({{"cmd", "close"}, {"code", 1000}, {"reason", ""}});
  // It goes on after the connection has ended, now with connected false.
  for (std::size_t n = 2;; ++n) {
    event = app->wait_for("diagnostic-connection-status", n);
    if (event.payload.find("\"connected\":false") != std::string::npos ||
        ::testing::Test::HasFailure())
      break;
  }
  EXPECT_EQ(event.payload, R"({"connected":false,"code":"QWERTY","agent_connected":false})");
  log->wait_for("ws: read loop ended");
}

TEST(ConnectionStatusPoller, FirstEventComesFiveSecondsAfterStart) {
  auto app = std::make_shared<RecordingApp>();
  ClientSlot slot = std::make_shared<runtime::RwLock<std::optional<WsClient>>>();
  run_sync(store(slot, WsClient("ABCDEF")));
  const auto started = std::chrono::steady_clock::now();
  runtime::spawn(connection_status_poller(app, slot));
  auto event = app->wait_for("diagnostic-connection-status");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(event.payload, R"({"connected":false,"code":"ABCDEF","agent_connected":false})");
}

TEST(ConnectionStatusPoller, GoesOnAfterFailedSends) {
  auto app = std::make_shared<RecordingApp>();
  app->fail_sends(true);
  ClientSlot slot = std::make_shared<runtime::RwLock<std::optional<WsClient>>>();
  run_sync(store(slot, WsClient("ABCDEF")));
  runtime::spawn(connection_status_poller(app, slot, 10ms));
  app->wait_for("diagnostic-connection-status", 3);
}

}  // namespace
}  // namespace velto::websocket
