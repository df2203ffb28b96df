// The whole session flow headless against the Node support-server peer, with a recording
// application handle: the event order of the three ends and what each leaves in the state.
#include "app/session.h"
#include "app/commands.h"
#include "app/session_flow.h"
#include "collectors/json.h"
#include "websocket/support_server_peer.h"
#include "websocket/test_support.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <algorithm>
#include <set>

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using testing::Flow;
using testing::RecordingApp;
using testing::run_sync;
using testing::sample_report;
using testing::statuses;
using testing::SupportServerPeer;

// A source that gives `good` zero values, then fails with `text`.
RandomSource failing_after(int good, std::string text) {
  // The lambda owns its copies of good and text, and mutable lets each call decrement good. With
  // good 2, the first two calls return 0, and the third and every later call set the error and
  // return nullopt, because the comparison reads good before the decrement.
  return [good, text](std::string& error) mutable -> std::optional<std::uint32_t> {
    if (good-- > 0) return 0u;
    error = text;
    return std::nullopt;
  };
}

// The expected "A9B9AC" traces the top five bits of each value: 0x07FFFFFF>>27 is 0 (A),
// 0xF8000000 is 31 (9), 0x08000000 is 1 (B), 0xFFFFFFFF is 31 (9), 0 is 0 (A) and 0x10000000 is 2
// (C). The lower 27 bits never change the symbol.
TEST(SessionCode, SixSymbolsFromTheAlphabetByTheTopFiveBits) {
  std::set<std::string> codes;
  for (int i = 0; i < 200; ++i) {
    std::string error;
    const auto code = generate_session_code(error);
    ASSERT_TRUE(code) << error;
    ASSERT_EQ(code->size(), 6u);
    EXPECT_EQ(code->find_first_not_of(kSessionCodeAlphabet), std::string::npos) << *code;
    // None of the look-alike characters I, O, 0 or 1 may appear, even though the alphabet check
    // already passed.
    EXPECT_EQ(code->find_first_of("IO01"), std::string::npos) << *code;
    codes.insert(*code);
  }
  EXPECT_GT(codes.size(), 190u);  // 32^6 codes: repeats would mean a broken generator

  std::uint32_t values[] = {0x07FFFFFFu, 0xF8000000u, 0x08000000u, 0xFFFFFFFFu, 0u, 0x10000000u};
  int i = 0;
  std::string error;
  // Each call to the source takes the next value through i++, so the six values are used in order,
  // one per symbol.
  EXPECT_EQ(session_code_from([&](std::string&) { return values[i++]; }, error), "A9B9AC");
}

TEST(SessionCode, AFailingSourceGivesNoCodeButItsError) {
  // With good 0 the first draw fails, and with 5 the sixth and last draw fails. Either way the
  // result is nullopt with the source's text, never a partial code.
  for (int good : {0, 3, 5}) {
    std::string error;
    EXPECT_EQ(session_code_from(failing_after(good, "source gone"), error), std::nullopt) << good;
    EXPECT_EQ(error, "source gone");
  }
}

TEST(Orchestrate, SuccessSendsTheReportReachesReadyAndStartsThePoller) {
  // The capture is attached before orchestrate runs, so every log line of the flow is recorded.
  auto log = testing::LogCapture::attach("velto_diagnostic_lib");
  SupportServerPeer peer;
  Flow flow;
  EXPECT_EQ(flow.current_json()["status"]["phase"], "starting");
  // The URL has a trailing slash, and the expected log line below keeps it exactly as given.
  run_sync(orchestrate(flow.app, flow.deps(peer.base_url() + "/")));

  auto connection = peer.wait_event("connection");
  const std::string path = connection["path"];
  // The code is taken from the path the client dialled, after "/api/ws/client/", so the test can
  // check that state and events carry the same code.
  const std::string code = path.substr(std::string("/api/ws/client/").size());
  ASSERT_EQ(code.size(), 6u);
  auto message = nlohmann::json::parse(peer.wait_event("message")["text"].get<std::string>());
  EXPECT_EQ(message["type"], "diagnostics");
  EXPECT_EQ(message["data"], collectors::report_to_value(sample_report()));

  // This event is waited for rather than read at once, because it comes from the poller that
  // orchestrate starts.
  flow.app->wait_for("diagnostic-connection-status");
  const auto events = flow.app->events();
  EXPECT_EQ(statuses(events),
            (std::vector<std::string>{"elevation", "collecting", "diagnostic-report", "connecting",
                                      "diagnostic-session", "sending", "ready",
                                      "diagnostic-connection-status"}));
  // The report event carries the serialized report byte for byte, not a re-encoded copy.
  EXPECT_EQ(events[2].payload, collectors::serialize_report(sample_report()));
  EXPECT_EQ(events[4].payload, R"({"code":")" + code + R"(","connected":true})");
  EXPECT_EQ(events[7].payload,
            R"({"connected":true,"code":")" + code + R"(","agent_connected":false})");

  auto state = flow.current_json();
  EXPECT_EQ(state["status"], nlohmann::json::parse(R"({"phase":"ready","message":"Ready"})"));
  EXPECT_EQ(state["session"]["code"], code);
  EXPECT_EQ(state["connection_status"]["connected"], true);
  EXPECT_TRUE(state["error"].is_null());
  // rfind with position 0 is a prefix test. It checks that the state JSON starts with the report
  // and then the status key, which fixes the field order.
  EXPECT_EQ(
      flow.current().rfind(
          R"({"report":)" + collectors::serialize_report(sample_report()) + R"(,"status":)", 0),
      0u);

  EXPECT_TRUE(log->contains(spdlog::level::info, "orchestrate: elevated=false"));
  EXPECT_TRUE(log->contains(spdlog::level::info, "orchestrate: collection done, privileged=false"));
  EXPECT_TRUE(log->contains(spdlog::level::info, "orchestrate: code=" + code + ", connecting to " +
                                                     peer.base_url() + "/"));
  EXPECT_TRUE(log->contains(spdlog::level::info, "orchestrate: connected"));

  // The server goes away: the live status follows, the stored session does not.
  auto ws_log = testing::LogCapture::attach("velto_diagnostic_lib::websocket");
  // Close code 1000 with a reason tells the peer to end the socket normally from its side.
  peer.command({{"cmd", "close"}, {"code", 1000}, {"reason", "done"}});
  // Waiting for the read loop to end keeps the state read below from racing the client's teardown.
  ws_log->wait_for("ws: read loop ended");
  state = flow.current_json();
  EXPECT_EQ(state["connection_status"]["connected"], false);
  // The stored session still says connected; only connection_status reflects the drop.
  EXPECT_EQ(state["session"]["connected"], true);
}

TEST(Orchestrate, NothingListeningEndsOfflineWithTheReportKept) {
  Flow flow;
  int port;
  {
    boost::asio::io_context io;
    // Port 0 asks for a free ephemeral port. The acceptor closes at the end of this block, so
    // nothing listens there when the flow dials it.
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    port = a.local_endpoint().port();
  }
  run_sync(orchestrate(flow.app, flow.deps("ws://127.0.0.1:" + std::to_string(port))));
  const std::string error = flow.current_json()["error"];
  // Only the prefix and suffix are checked, because the IO error text in between depends on the
  // platform.
  EXPECT_EQ(error.rfind("Connection failed: WebSocket connection failed: IO error: ", 0), 0u)
      << error;
  // 32 is the length of ". Diagnostics collected locally.", so this compares the whole tail.
  EXPECT_EQ(error.substr(error.size() - 32), ". Diagnostics collected locally.");
  flow.expect_offline_with(error);
}

TEST(Orchestrate, HandshakeRefusedWith404IsAConnectFailure) {
  auto log = testing::LogCapture::attach("velto_diagnostic_lib");
  // The peer refuses the upgrade with HTTP 404, which the flow must treat like any other connect
  // failure.
  SupportServerPeer peer({"--reject", "404"});
  Flow flow;
  run_sync(orchestrate(flow.app, flow.deps(peer.base_url())));
  const std::string expected =
      "Connection failed: WebSocket connection failed: HTTP error: 404 Not Found. Diagnostics "
      "collected locally.";
  EXPECT_EQ(flow.current_json()["error"], expected);
  EXPECT_TRUE(log->contains(spdlog::level::warn,
                            "orchestrate: connection failed: WebSocket connection failed: HTTP "
                            "error: 404 Not Found"));
  EXPECT_EQ(statuses(flow.app->events()).back(), "offline");
}

// No secure code, no session: the attempt fails like a connect, and nothing is dialled.
TEST(Orchestrate, AFailingRandomSourceEndsOfflineWithoutConnecting) {
  auto log = testing::LogCapture::attach("velto_diagnostic_lib");
  boost::asio::io_context io;
  // This acceptor really listens, so any dial from the flow would queue a connection that the
  // accept below would find.
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  acceptor.non_blocking(true);
  Flow flow;
  auto deps = flow.deps("ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()));
  // Two draws succeed and the third fails, so code generation fails partway through the six
  // symbols.
  deps.random = failing_after(2, "secure random generator failed: no entropy");
  run_sync(orchestrate(flow.app, std::move(deps)));

  flow.expect_offline_with(
      "Connection failed: secure random generator failed: no entropy. Diagnostics collected "
      "locally.");
  EXPECT_TRUE(log->contains(spdlog::level::warn,
                            "orchestrate: connection failed: secure random generator failed: no "
                            "entropy"));
  const auto lines = log->lines();
  // No "orchestrate: code=" line means the flow never reached the connect step.
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                           [](auto& l) { return l.text.rfind("orchestrate: code=", 0) == 0; }));
  boost::asio::ip::tcp::socket dialled(io);
  boost::system::error_code accepted;
  // On a non-blocking acceptor, would_block means no connection was pending, so nothing was
  // dialled.
  acceptor.accept(dialled, accepted);
  EXPECT_EQ(accepted, boost::asio::error::would_block);
}

TEST(Orchestrate, CollectionFailureStaysCollectingAndTriesNoConnection) {
  auto log = testing::LogCapture::attach("velto_diagnostic_lib");
  SupportServerPeer peer;
  Flow flow;
  // The collector throws, standing in for a collection thread that fails.
  run_sync(orchestrate(flow.app, flow.deps(peer.base_url(), []() -> collectors::DiagnosticReport {
    throw std::runtime_error("system collector thread panicked: \"no /proc\"");
  })));
  const auto events = flow.app->events();
  // Only three events are sent: no connecting phase and no offline phase follow a collection
  // failure.
  EXPECT_EQ(statuses(events),
            (std::vector<std::string>{"elevation", "collecting", "diagnostic-error"}));
  const std::string error = nlohmann::json::parse(events[2].payload)["message"];
  const std::string pattern = "Collection task failed: task ";
  // The task identifier between "task " and " panicked" is not fixed, so the rest is searched for
  // instead of compared.
  ASSERT_EQ(error.rfind(pattern, 0), 0u) << error;
  // The payload escapes the inner quotes of the thrown message, giving two levels of backslashes
  // here.
  EXPECT_NE(error.find(" panicked with message \"system collector thread panicked: \\\"no "
                       "/proc\\\"\""),
            std::string::npos)
      << error;

  auto state = flow.current_json();
  // The phase stays at "collecting", unlike a connect failure, which moves to "offline".
  EXPECT_EQ(state["status"]["phase"], "collecting");
  EXPECT_TRUE(state["report"].is_null());
  EXPECT_TRUE(state["session"].is_null());
  EXPECT_EQ(state["error"], error);
  const auto lines = log->lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](auto& l) {
    // The error-level log line holds the same text as the stored error without its "Collection
    // task failed: " prefix.
    return l.level == spdlog::level::err &&
           l.text == "orchestrate: task panic: " +
                         error.substr(std::string("Collection task failed: ").size());
  }));
  peer.stop();
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                           [](auto& l) { return l.text.rfind("orchestrate: code=", 0) == 0; }));
}

// A server that accepts TCP but never answers the handshake keeps the flow in "connecting";
// meanwhile the page sees the report and that phase.
TEST(Orchestrate, StateDuringAHangingConnect) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const int port = acceptor.local_endpoint().port();
  Flow flow;
  // Running orchestrate on the runtime's executor with use_future frees the test thread to accept
  // the connection while the flow waits on the handshake.
  auto done = boost::asio::co_spawn(
      runtime::global().executor(),
      orchestrate(flow.app, flow.deps("ws://127.0.0.1:" + std::to_string(port))),
      boost::asio::use_future);
  boost::asio::ip::tcp::socket held(io);
  acceptor.accept(held);  // the client's TCP connection is in; the handshake never answered
  // 3 matches the three status phases sent before the hang: elevation, collecting and connecting.
  flow.app->wait_for("diagnostic-status", 3);
  auto state = flow.current_json();
  EXPECT_EQ(state["status"]["phase"], "connecting");
  EXPECT_FALSE(state["report"].is_null());
  EXPECT_TRUE(state["error"].is_null());

  // Closing the accepted socket without any handshake reply makes the connect fail, so the flow
  // can finish.
  held.close();  // now the connect fails and the flow ends
  // get waits for orchestrate to finish, and rethrows if it ended with an exception.
  done.get();
  EXPECT_EQ(flow.current_json()["status"]["phase"], "offline");
}

// The connection drops between "diagnostic-session" and the send: only a log line, the flow
// still reaches "ready" and the poller runs.
TEST(Orchestrate, AFailedSendStillReachesReadyAndStartsThePoller) {
  auto log = testing::LogCapture::attach("velto_diagnostic_lib");
  auto ws_log = testing::LogCapture::attach("velto_diagnostic_lib::websocket");
  SupportServerPeer peer;
  Flow flow;
  // The hook runs when "diagnostic-session" is sent. It kills the peer and waits for the read loop
  // to end, so the report send that follows meets a dead connection.
  flow.app->on_emit("diagnostic-session", [&] {
    peer.command({{"cmd", "terminate"}});
    ws_log->wait_for("ws: read loop ended");
  });
  run_sync(orchestrate(flow.app, flow.deps(peer.base_url())));
  flow.app->wait_for("diagnostic-connection-status");

  const auto names = statuses(flow.app->events());
  // Only the first eight names are compared, because the poller may send more status events
  // afterwards.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 8),
            (std::vector<std::string>{"elevation", "collecting", "diagnostic-report", "connecting",
                                      "diagnostic-session", "sending", "ready",
                                      "diagnostic-connection-status"}));
  // A failed send sends no "diagnostic-error"; it is only logged.
  EXPECT_EQ(std::count(names.begin(), names.end(), "diagnostic-error"), 0);
  const auto lines = log->lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](auto& l) {
    return l.level == spdlog::level::err && l.text.rfind("orchestrate: send failed: ", 0) == 0;
  }));
  auto state = flow.current_json();
  EXPECT_EQ(state["status"]["phase"], "ready");
  EXPECT_TRUE(state["error"].is_null());
  EXPECT_EQ(state["session"]["connected"], true);
  // The session keeps connected true while the live status shows the drop.
  EXPECT_EQ(state["connection_status"]["connected"], false);
}

TEST(Orchestrate, FailedEventSendsChangeNothing) {
  SupportServerPeer peer;
  Flow flow;
  // From here every emit reports failure. The flow must still store each step and run to the end.
  flow.app->fail_sends(true);
  run_sync(orchestrate(flow.app, flow.deps(peer.base_url())));
  // The peer received the report, so the flow got past the send even though no event reached the
  // page.
  peer.wait_event("message");
  auto state = flow.current_json();
  EXPECT_EQ(state["status"]["phase"], "ready");
  EXPECT_FALSE(state["session"].is_null());
  EXPECT_FALSE(state["report"].is_null());
  // The peer is stopped and the read loop is awaited before the test ends, so no client activity
  // outlives the peer and the flow.
  auto ws_log = testing::LogCapture::attach("velto_diagnostic_lib::websocket");
  peer.stop();
  ws_log->wait_for("ws: read loop ended");
}

}  // namespace
}  // namespace velto::app
