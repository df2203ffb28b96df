// WsClient against the real Node support-server peer, over ws and wss.
#include "websocket/client.h"

#include "collectors/json.h"
#include "support/fake_programs.h"
#include "websocket/support_server_peer.h"
#include "websocket/test_support.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <algorithm>

namespace velto::websocket {
namespace {

using testing::kWsLogTarget;
using testing::LogCapture;
using testing::run_sync;
using testing::SupportServerPeer;
using testing::tls_fixture;

// The session code, which ends the session URL's path.
constexpr const char* kCode = "ABC234";

// The quotes in the hostname make the message's JSON escaping matter.
collectors::DiagnosticReport sample_report() {
  collectors::DiagnosticReport report;
  report.system.hostname = "desk \"7\"";
  report.system.uptime_secs = 12345;
  report.collection_timestamp = "2026-12-15T18:00:00.123+00:00";
  report.privileged = true;
  return report;
}

// The peer reports Node's rawHeaders, a flat list name, value, name, value, so every even index is
// a name; sorting makes the comparison ignore the order they were sent in.
std::vector<std::string> header_names(const nlohmann::json& raw) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < raw.size(); i += 2) names.push_back(raw[i].get<std::string>());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the status task to completion and returns its value.
ConnectionStatus status_of(const WsClient& client) { return run_sync(client.status()); }

TEST(SessionUrl, TrimsSlashesAndRewritesEveryHttpScheme) {
  struct Case {
    const char* base;
    const char* url;
  } cases[] = {
      {"wss://support.example", "wss://support.example/api/ws/client/ABC234"},
      {"wss://support.example/", "wss://support.example/api/ws/client/ABC234"},
      {"wss://support.example///", "wss://support.example/api/ws/client/ABC234"},
      {"ws://127.0.0.1:8787", "ws://127.0.0.1:8787/api/ws/client/ABC234"},
      {"https://support.example", "wss://support.example/api/ws/client/ABC234"},
      {"http://support.example//", "ws://support.example/api/ws/client/ABC234"},
      {"https://a/http://b/https://c", "wss://a/ws://b/wss://c/api/ws/client/ABC234"},
      {"", "/api/ws/client/ABC234"},
  };
  for (const auto& c : cases) EXPECT_EQ(session_url(c.base, kCode), c.url) << c.base;
}

// The keys always come in the order connected, code, agent_connected; the code is escaped, and a
// missing code is written as null.
TEST(ConnectionStatusJson, KeysInOrderCodeEscapedOrNull) {
  EXPECT_EQ(to_json(ConnectionStatus{true, std::string("AB\"C"), false}),
            R"({"connected":true,"code":"AB\"C","agent_connected":false})");
  EXPECT_EQ(to_json(ConnectionStatus{false, std::nullopt, true}),
            R"({"connected":false,"code":null,"agent_connected":true})");
}

// Registered codes get their phrase; unassigned or unused codes, and numbers outside the status
// range, get the marker.
TEST(ReasonPhrase, StandardPhraseOrUnknownMarker) {
  struct Case {
    int status;
    const char* phrase;
  } cases[] = {
      {101, "Switching Protocols"},
      {103, "Early Hints"},
      {200, "OK"},
      {203, "Non-Authoritative Information"},
      {308, "Permanent Redirect"},
      {404, "Not Found"},
      {413, "Content Too Large"},
      {422, "Unprocessable Content"},
      {425, "Too Early"},
      {451, "Unavailable For Legal Reasons"},
      {511, "Network Authentication Required"},
      // Unassigned, or registered only as unused: no phrase of their own.
      {0, "<unknown status code>"},
      {-404, "<unknown status code>"},
      {306, "<unknown status code>"},
      {418, "<unknown status code>"},
      {444, "<unknown status code>"},
      {499, "<unknown status code>"},
      {599, "<unknown status code>"},
      {799, "<unknown status code>"},
      {100404, "<unknown status code>"},
  };
  for (const auto& c : cases) EXPECT_EQ(reason_phrase(c.status), c.phrase) << c.status;
}

// The trailing slash on the base must not double the slash before "api".
TEST(WsClient, ConnectsWithExactlyTheFiveHeadersAndSendsOneDiagnosticsMessage) {
  auto log = LogCapture::attach(kWsLogTarget);
  SupportServerPeer peer;
  WsClient client(kCode);
  EXPECT_EQ(status_of(client).connected, false);

  // connect yields an error text on failure and nothing on success.
  auto failed = run_sync(client.connect(peer.base_url() + "/"));
  ASSERT_FALSE(failed) << *failed;
  auto connection = peer.wait_event("connection");
  EXPECT_EQ(connection["path"], "/api/ws/client/ABC234");
  // Exactly these five header names, and no more.
  EXPECT_EQ(header_names(connection["rawHeaders"]),
            (std::vector<std::string>{"Connection", "Host", "Sec-WebSocket-Key",
                                      "Sec-WebSocket-Version", "Upgrade"}));
  auto raw = connection["rawHeaders"];
  for (std::size_t i = 0; i < raw.size(); i += 2) {
    if (raw[i] == "Host") {
      EXPECT_EQ(raw[i + 1], "127.0.0.1:" + std::to_string(peer.port()));
    }
    if (raw[i] == "Sec-WebSocket-Version") {
      EXPECT_EQ(raw[i + 1], "13");
    }
  }
  const ConnectionStatus after = status_of(client);
  EXPECT_TRUE(after.connected);
  EXPECT_EQ(after.code, std::optional<std::string>(kCode));
  EXPECT_FALSE(after.agent_connected);

  // The diagnostics go out as one text frame: a JSON object with exactly two keys, "type" first,
  // and "data" equal to report_to_value of the report.
  const auto report = sample_report();
  ASSERT_FALSE(run_sync(client.send_diagnostics(report)));
  auto message = peer.wait_event("message");
  EXPECT_FALSE(message["binary"].get<bool>());
  const std::string text = message["text"];
  // ordered_json keeps the keys in the order they were sent, so begin() is the first key in the
  // text.
  auto parsed = nlohmann::ordered_json::parse(text);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed.begin().key(), "type");
  EXPECT_EQ(parsed["type"], "diagnostics");
  EXPECT_EQ(nlohmann::json::parse(text)["data"], collectors::report_to_value(report));

  // Waiting for the read loop's start makes sure the connect-time lines are already logged; the
  // logged byte count is the length of the text sent.
  log->wait_for("ws: read loop started");
  EXPECT_TRUE(log->contains(spdlog::level::info,
                            "ws: connecting to " + peer.base_url() + "/api/ws/client/ABC234"));
  EXPECT_TRUE(
      log->contains(spdlog::level::info, "ws: connected, response status=101 Switching Protocols"));
  EXPECT_TRUE(log->contains(spdlog::level::info,
                            "ws: sending diagnostics (" + std::to_string(text.size()) + " bytes)"));
  EXPECT_TRUE(log->contains(spdlog::level::info, "ws: diagnostics sent"));
  // The read loop has to end before the client and the capture go away.
  peer.stop();
  log->wait_for("ws: read loop ended");
}

// A text the client logs at debug level and otherwise ignores: once it is logged, everything
// the peer sent before has been handled.
void sync(SupportServerPeer& peer, LogCapture& log, int n) {
  // Each call uses its own n, so wait_for matches this call's line and not an earlier one.
  const std::string text = R"({"type":"sync","n":)" + std::to_string(n) + "}";
  peer.command({{"cmd", "send"}, {"text", text}});
  log.wait_for("ws: received text: " + text);
}

// Only a text frame holding a JSON object whose "type" is exactly "status" and whose
// agent_connected is a boolean moves the flag; a five-element array form is also taken, and
// missing or null values are logged as None and leave the flag alone.
TEST(WsClient, StatusMessagesMoveAgentConnectedAndEverythingElseIsIgnored) {
  auto log = LogCapture::attach(kWsLogTarget);
  SupportServerPeer peer;
  WsClient client(kCode);
  ASSERT_FALSE(run_sync(client.connect(peer.base_url())));

  // Each of these would set the flag if it were wrongly taken.
  for (const char* ignored : {
           R"({"type":"Status","agent_connected":true})",
           R"({"agent_connected":true})",
           R"({"type":"status","agent_connected":"true"})",
           R"({"type":"status","type":"status","agent_connected":true})",
           R"({"type":"status","agent_connected":true}x)",
           R"(["status",null,null,true])",
           R"({"type":"other","agent_connected":true})",
       }) {
    peer.command({{"cmd", "send"}, {"text", ignored}});
  }
  // A binary frame with the same text is ignored.
  peer.command({{"cmd", "send_binary"}, {"text", R"({"type":"status","agent_connected":true})"}});
  // The pong shows that the client answered the ping; it also logs the ping at debug level.
  peer.command({{"cmd", "ping"}});
  peer.wait_event("pong");
  // The sync makes sure that every earlier frame has been handled before the flag is read.
  sync(peer, *log, 1);
  EXPECT_FALSE(status_of(client).agent_connected);
  EXPECT_FALSE(
      log->contains(spdlog::level::info, "ws: status update - agent_connected=Some(true)"));
  EXPECT_TRUE(log->contains(spdlog::level::debug, "ws: ping received"));

  peer.command({{"cmd", "send"},
                {"text", R"({"type":"status","agent_connected":true,"extra":[1,2,{"x":null}]})"}});
  sync(peer, *log, 2);  // the status line is logged before the flag is stored
  EXPECT_TRUE(status_of(client).agent_connected);

  // Neither message changes the flag; each logs None once, hence the count of 2.
  peer.command({{"cmd", "send"}, {"text", R"({"type":"status"})"}});
  peer.command({{"cmd", "send"}, {"text", R"({"type":"status","agent_connected":null})"}});
  sync(peer, *log, 3);
  EXPECT_TRUE(status_of(client).agent_connected);
  const auto lines = log->lines();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](auto& l) { return l.text == "ws: status update - agent_connected=None"; }),
      2);

  // The five-element array sets the flag to false while the connection stays up, unlike the
  // four-element one sent earlier.
  peer.command({{"cmd", "send"}, {"text", R"(["status",null,null,null,false])"}});
  sync(peer, *log, 4);
  EXPECT_TRUE(
      log->contains(spdlog::level::info, "ws: status update - agent_connected=Some(false)"));
  EXPECT_FALSE(status_of(client).agent_connected);
  EXPECT_TRUE(status_of(client).connected);
  peer.stop();
  log->wait_for("ws: read loop ended");
}

// The write half stays stored after the close; using it is a send failure of its own form.
void expect_send_on_a_closed_connection_fails(WsClient& client, LogCapture& log) {
  auto failed = run_sync(client.send_diagnostics(sample_report()));
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed, "Send failed: Trying to work with closed connection");
  EXPECT_TRUE(
      log.contains(spdlog::level::err, "ws: send failed: Trying to work with closed connection"));
}

// Code 4000 and reason "bye" are logged; the connection counts as closed, while agent_connected
// keeps the last value received.
TEST(WsClient, CloseFrameEndsTheReadLoopAndKeepsAgentConnected) {
  auto log = LogCapture::attach(kWsLogTarget);
  SupportServerPeer peer;
  WsClient client(kCode);
  ASSERT_FALSE(run_sync(client.connect(peer.base_url())));
  peer.command({{"cmd", "send"}, {"text", R"({"type":"status","agent_connected":true})"}});
  sync(peer, *log, 1);

  peer.command({{"cmd", "close"}, {"code", 4000}, {"reason", "bye"}});
  log->wait_for("ws: read loop ended");
  EXPECT_TRUE(log->contains(
      spdlog::level::info, "ws: close received: Some(CloseFrame { code: 4000, reason: \"bye\" })"));
  const ConnectionStatus after = status_of(client);
  EXPECT_FALSE(after.connected);
  EXPECT_TRUE(after.agent_connected);

  expect_send_on_a_closed_connection_fails(client, *log);
}

// The close frame itself ends the reading, whatever the peer then does with TCP: it may keep
// the connection open for as long as it likes, or drop it without a TLS close.
void expect_close_frame_ends_the_read_loop(SupportServerPeer& peer, const std::string& base_url) {
  // Each command gets a fresh client and log capture; the diagnostics are sent first so that the
  // connection is fully up before the peer closes it.
  for (const char* command : {"close_and_hold", "close_and_drop"}) {
    SCOPED_TRACE(command);
    auto log = LogCapture::attach(kWsLogTarget);
    WsClient client(kCode);
    ASSERT_FALSE(run_sync(client.connect(base_url)));
    ASSERT_FALSE(run_sync(client.send_diagnostics(sample_report())));
    peer.wait_event("message");
    peer.command({{"cmd", command}, {"code", 1000}, {"reason", ""}});
    log->wait_for("ws: read loop ended");
    EXPECT_TRUE(log->contains(spdlog::level::info,
                              "ws: close received: Some(CloseFrame { code: 1000, reason: \"\" })"));
    EXPECT_FALSE(status_of(client).connected);
    expect_send_on_a_closed_connection_fails(client, *log);
  }
}

// Plain ws: the same helper is run over wss in the TLS fixture.
TEST(WsClient, CloseFrameEndsTheReadLoopWhileThePeerHoldsTcp) {
  SupportServerPeer peer;
  expect_close_frame_ends_the_read_loop(peer, peer.base_url());
}

// A close frame without a payload is logged as None.
TEST(WsClient, EmptyCloseFrameIsLoggedWithAMarker) {
  auto log = LogCapture::attach(kWsLogTarget);
  SupportServerPeer peer;
  WsClient client(kCode);
  ASSERT_FALSE(run_sync(client.connect(peer.base_url())));
  peer.command({{"cmd", "close_empty"}});
  log->wait_for("ws: read loop ended");
  EXPECT_TRUE(log->contains(spdlog::level::info, "ws: close received: None"));
  EXPECT_FALSE(status_of(client).connected);
}

// A connection ended without a close frame shows as an error-level read error, and the client is
// no longer connected.
TEST(WsClient, DroppedConnectionIsAReadError) {
  auto log = LogCapture::attach(kWsLogTarget);
  SupportServerPeer peer;
  WsClient client(kCode);
  ASSERT_FALSE(run_sync(client.connect(peer.base_url())));
  peer.command({{"cmd", "terminate"}});
  log->wait_for("ws: read loop ended");
  const auto lines = log->lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](auto& l) {
    return l.level == spdlog::level::err && l.text.rfind("ws: read error: ", 0) == 0;
  }));
  EXPECT_FALSE(status_of(client).connected);
}

// The peer answers the handshake with 404: connect fails with the status and its phrase, and no
// read loop starts.
TEST(WsClient, HandshakeAnsweredWith404) {
  auto log = LogCapture::attach(kWsLogTarget);
  SupportServerPeer peer({"--reject", "404"});
  WsClient client(kCode);
  auto failed = run_sync(client.connect(peer.base_url()));
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed, "WebSocket connection failed: HTTP error: 404 Not Found");
  EXPECT_TRUE(
      log->contains(spdlog::level::err, "ws: connection failed: HTTP error: 404 Not Found"));
  EXPECT_FALSE(status_of(client).connected);
  EXPECT_FALSE(log->contains(spdlog::level::info, "ws: read loop started"));
}

// Binding port 0 lets the system pick a free port.
int free_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();  // closed again on return: nothing listens there
}

// Only prefixes are checked where the rest is system text: a refused connection is an IO error,
// "ftp" is an unsupported scheme, and a missing host is a URL error.
TEST(WsClient, ConnectFailuresUseTheFailureForms) {
  WsClient refused(kCode);
  auto failed = run_sync(refused.connect("ws://127.0.0.1:" + std::to_string(free_port())));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->rfind("WebSocket connection failed: IO error: ", 0), 0u) << *failed;

  WsClient ftp(kCode);
  failed = run_sync(ftp.connect("ftp://127.0.0.1:21"));
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed, "WebSocket connection failed: URL error: URL scheme not supported");

  WsClient no_host(kCode);
  failed = run_sync(no_host.connect("ws://:80"));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->rfind("WebSocket connection failed: URL error: ", 0), 0u) << *failed;
}

// Exactly two lines: the sending line, then the error.
TEST(WsClient, SendWithoutConnectionIsNotConnected) {
  auto log = LogCapture::attach(kWsLogTarget);
  WsClient client(kCode);
  auto failed = run_sync(client.send_diagnostics(sample_report()));
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed, "Not connected");
  const auto lines = log->lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text.rfind("ws: sending diagnostics (", 0), 0u);
  EXPECT_EQ(lines[1].level, spdlog::level::err);
  EXPECT_EQ(lines[1].text, "ws: not connected, cannot send");
}

// SSL_CERT_DIR is cleared and SSL_CERT_FILE names the fixture CA, so only that CA is trusted; the
// peer serves a certificate for localhost.
class WsClientTls : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::unset_env("SSL_CERT_DIR");
    testing::set_env("SSL_CERT_FILE", tls_fixture("ca.pem"));
  }
  // An open connection is ended before the process exits, so no read loop is still inside
  // OpenSSL while the library is torn down.
  void TearDown() override {
    // Stopping the peer first ends the connection, and the wait then covers a read loop only when
    // some connect succeeded.
    peer_.reset();
    if (connected_) log_->wait_for("ws: read loop ended");
  }
  // Records any successful connect, so that TearDown knows to wait for the read loop.
  runtime::Task<std::optional<std::string>> connect(WsClient& client, const std::string& host) {
    auto failed = co_await client.connect(peer_->base_url("wss", host));
    connected_ = connected_ || !failed;
    co_return failed;
  }
  // Declared before peer_, so it is built first and captures from the start.
  std::shared_ptr<LogCapture> log_ = LogCapture::attach(kWsLogTarget);
  // Optional so that TearDown can stop the peer before the rest of the fixture is destroyed.
  std::optional<SupportServerPeer> peer_{
      std::in_place, std::vector<std::string>{"--tls", tls_fixture("localhost.pem"),
                                              tls_fixture("localhost.key")}};
  // Points into peer_ and is valid only until TearDown resets it.
  SupportServerPeer& peer = *peer_;
  bool connected_ = false;
};

TEST_F(WsClientTls, TrustedRootAndMatchingHost) {
  WsClient client(kCode);
  auto failed = run_sync(connect(client, "localhost"));
  ASSERT_FALSE(failed) << *failed;
  auto connection = peer.wait_event("connection");
  auto raw = connection["rawHeaders"];
  for (std::size_t i = 0; i < raw.size(); i += 2) {
    if (raw[i] == "Host") {
      // Over TLS, the Host header carries the name that was connected to.
      EXPECT_EQ(raw[i + 1], "localhost:" + std::to_string(peer.port()));
    }
  }
  ASSERT_FALSE(run_sync(client.send_diagnostics(sample_report())));
  EXPECT_EQ(nlohmann::json::parse(peer.wait_event("message")["text"].get<std::string>())["type"],
            "diagnostics");
}

TEST_F(WsClientTls, RootFromADirectoryList) {
  testing::unset_env("SSL_CERT_FILE");
  // A ";"-separated list: the missing entry is passed over and the fixture's tls folder supplies
  // the root.
  testing::set_env("SSL_CERT_DIR", "/nonexistent;" + std::string(VELTO_TEST_FIXTURES) + "/tls");
  WsClient client(kCode);
  auto failed = run_sync(connect(client, "localhost"));
  EXPECT_FALSE(failed) << *failed;
}

TEST_F(WsClientTls, CertificateForAnotherHostIsRefused) {
  // The certificate names only localhost. The second address reaches the same peer, but with a
  // zone that OpenSSL's address check cannot take: no check must not mean no refusal.
  for (const char* host : {"127.0.0.1", "[::ffff:127.0.0.1%1]"}) {
    WsClient client(kCode);
    auto failed = run_sync(connect(client, host));
    ASSERT_TRUE(failed) << host;
    EXPECT_EQ(failed->rfind("WebSocket connection failed: TLS error: ", 0), 0u) << *failed;
  }
}

// A CA that did not sign the peer's certificate must be refused.
TEST_F(WsClientTls, UnknownRootIsRefused) {
  testing::set_env("SSL_CERT_FILE", tls_fixture("other-ca.pem"));
  WsClient client(kCode);
  auto failed = run_sync(connect(client, "localhost"));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->rfind("WebSocket connection failed: TLS error: ", 0), 0u) << *failed;
}

TEST_F(WsClientTls, CloseFrameEndsTheReadLoopWithoutATlsClose) {
  // The helper connects its own clients without going through connect, so the flag is set by hand.
  connected_ = true;  // so that TearDown waits for a read loop that did not end
  expect_close_frame_ends_the_read_loop(peer, peer.base_url("wss", "localhost"));
}

// A file without certificates, an empty value, or a missing file yields the empty-store error
// rather than falling back to other roots; a missing file adds its open failure to the error list.
TEST_F(WsClientTls, VariablesReplaceTheStoreEvenWhenTheyHoldNothing) {
  const std::string empty_form =
      "WebSocket connection failed: IO error: no native root CA certificates found (errors: [";
  for (const char* file : {"no-certificates.pem", ""}) {
    // The empty-string case sets the variable to an empty value, which is not the same as
    // unsetting it.
    testing::set_env("SSL_CERT_FILE", *file ? tls_fixture(file) : "");
    WsClient client(kCode);
    auto failed = run_sync(connect(client, "localhost"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->rfind(empty_form, 0), 0u) << *failed;
  }
  testing::set_env("SSL_CERT_FILE", "/nonexistent/roots.pem");
  WsClient client(kCode);
  auto failed = run_sync(connect(client, "localhost"));
  ASSERT_TRUE(failed);
  // The whole message is checked here, open failure included.
  EXPECT_EQ(*failed, empty_form + "failed to open file \"/nonexistent/roots.pem\"])");
}

}  // namespace
}  // namespace velto::websocket
