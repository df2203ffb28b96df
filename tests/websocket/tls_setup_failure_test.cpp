// A wss connect in a process where OpenSSL cannot build a TLS context: CTest runs this program
// with OPENSSL_CONF naming the null-provider fixture, read at OpenSSL's first initialisation.
// The connect must fail like any other, and the session flow must go offline, not hang.
#include "app/session.h"
#include "app/session_flow.h"
#include "support/fake_programs.h"
#include "websocket/client.h"
#include "websocket/support_server_peer.h"
#include "websocket/test_support.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <string>

namespace velto::websocket {
namespace {

using testing::kWsLogTarget;
using testing::LogCapture;
using testing::run_sync;
using testing::SupportServerPeer;
using testing::tls_fixture;

constexpr const char* kFailed = "WebSocket connection failed: ";
constexpr const char* kTlsFailed = "WebSocket connection failed: TLS error: ";

// The failure text of the one "ws: connection failed: " line at error level, or nothing.
std::optional<std::string> logged_failure(LogCapture& log) {
  const std::string prefix = "ws: connection failed: ";
  std::optional<std::string> failure;
  for (const auto& line : log.lines()) {
    if (line.level != spdlog::level::err || line.text.rfind(prefix, 0) != 0) continue;
    if (failure) return std::nullopt;
    failure = line.text.substr(prefix.size());
  }
  return failure;
}

class NoTlsContext : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the staged fault every test here would pass or fail for the wrong reason.
    SSL_CTX* probe = SSL_CTX_new(TLS_client_method());
    const bool staged = probe == nullptr;
    SSL_CTX_free(probe);
    ERR_clear_error();
    ASSERT_TRUE(staged) << "OPENSSL_CONF must name "
                           "tests/fixtures/openssl-null-provider/openssl.cnf";
    testing::unset_env("SSL_CERT_DIR");
    testing::set_env("SSL_CERT_FILE", tls_fixture("ca.pem"));
  }

  // The peer serves TLS with its own OpenSSL, which ignores our configuration.
  SupportServerPeer peer{{"--tls", tls_fixture("localhost.pem"), tls_fixture("localhost.key")}};
};

TEST_F(NoTlsContext, ConnectFailsAsATlsErrorStoresNothingAndReachesNoServer) {
  auto log = LogCapture::attach(kWsLogTarget);
  WsClient client("ABC234");
  std::optional<std::string> failed;
  ASSERT_NO_THROW(failed = run_sync(client.connect(peer.base_url("wss", "localhost"))));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->rfind(kTlsFailed, 0), 0u) << *failed;
  EXPECT_NE(failed->find("library has no ciphers"), std::string::npos) << *failed;
  EXPECT_EQ(logged_failure(*log), failed->substr(std::string(kFailed).size()));

  const ConnectionStatus status = run_sync(client.status());
  EXPECT_FALSE(status.connected);
  EXPECT_FALSE(status.agent_connected);
  EXPECT_EQ(run_sync(client.send_diagnostics(testing::sample_report())),
            std::optional<std::string>("Not connected"));
  const auto lines = log->lines();
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const LogCapture::Line& l) {
    return l.text == "ws: read loop started";
  }));

  peer.stop();  // every event it sent is in
  EXPECT_EQ(peer.count_events("connection"), 0u);
}

TEST_F(NoTlsContext, SessionFlowEndsOfflineWithTheTlsError) {
  auto log = LogCapture::attach(kWsLogTarget);
  testing::Flow flow;
  ASSERT_NO_THROW(
      run_sync(app::orchestrate(flow.app, flow.deps(peer.base_url("wss", "localhost")))));

  const auto failure = logged_failure(*log);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->rfind("TLS error: ", 0), 0u) << *failure;
  flow.expect_offline_with("Connection failed: " + std::string(kFailed) + *failure +
                           ". Diagnostics collected locally.");
}

}  // namespace
}  // namespace velto::websocket
