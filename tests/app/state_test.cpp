// APP_STATE and the events: payload forms, storing before sending, failed sends dropped.
#include "app/state.h"
#include "app/commands.h"
#include "websocket/test_support.h"

#include <gtest/gtest.h>

namespace velto::app {
namespace {

using testing::RecordingApp;
using testing::run_sync;

TEST(Payloads, CompactJsonInFieldOrderWithEscaping) {
  EXPECT_EQ(to_json(StatusPayload{"ready", "Ready"}), R"({"phase":"ready","message":"Ready"})");
  // Quotes and backslashes are escaped, and the newline becomes the two characters backslash and
  // n.
  EXPECT_EQ(to_json(StatusPayload{"a\"b", "c\\d\n"}), R"({"phase":"a\"b","message":"c\\d\n"})");
  EXPECT_EQ(to_json(SessionInfo{"ABC234", true}), R"({"code":"ABC234","connected":true})");
  EXPECT_EQ(to_json(ErrorPayload{"boom \"x\""}), R"({"message":"boom \"x\""})");
}

TEST(AppState, FirstUseAnswersTheInitialState) {
  // With no arguments, get_current_state reads the process-wide state. On first use this is the
  // initial state, with its fields in this order.
  EXPECT_EQ(run_sync(get_current_state()),
            R"({"report":null,"status":{"phase":"starting","message":"Starting..."},)"
            R"("session":null,"connection_status":null,"error":null})");
}

// Reads the whole state from inside emit: that only works when set_status has released the
// write lock before sending, and shows what was stored at the moment of the send.
class StateReadingApp : public RecordingApp {
 public:
  StateReadingApp(AppStateLock& state, websocket::ClientSlot slot) : state_(state), slot_(slot) {}
  bool emit(std::string_view event, std::string payload) override {
    seen_at_send.push_back(run_sync(get_current_state(state_, slot_)));
    return RecordingApp::emit(event, std::move(payload));
  }
  // One snapshot of the whole state is taken per emit, in send order.
  std::vector<std::string> seen_at_send;

 private:
  AppStateLock& state_;
  websocket::ClientSlot slot_;
};

TEST(SetStatus, StoresBeforeSendingAndKeepsTheStatusWhenTheSendFails) {
  AppStateLock state(initial_app_state());
  auto slot = std::make_shared<runtime::RwLock<std::optional<websocket::WsClient>>>();
  StateReadingApp app(state, slot);
  run_sync(set_status(app, "collecting", "Collecting \"diagnostics\"...", state));
  ASSERT_EQ(app.events().size(), 1u);
  EXPECT_EQ(app.events()[0].name, "diagnostic-status");
  EXPECT_EQ(app.events()[0].payload,
            R"({"phase":"collecting","message":"Collecting \"diagnostics\"..."})");
  // The snapshot taken during the send already holds the new phase, so the status was stored
  // before the event went out.
  EXPECT_NE(app.seen_at_send[0].find(R"("status":{"phase":"collecting")"), std::string::npos);

  app.fail_sends(true);
  // A failed send does not roll back the stored status.
  run_sync(set_status(app, "ready", "Ready", state));
  EXPECT_NE(run_sync(get_current_state(state, slot))
                .find(R"("status":{"phase":"ready","message":"Ready"})"),
            std::string::npos);
}

TEST(EmitDiagnosticError, SendsThePayloadAndReportsTheSendResult) {
  RecordingApp app;
  // The return value is the result of the emit itself.
  EXPECT_TRUE(emit_diagnostic_error(app, "Connection failed: x"));
  app.fail_sends(true);
  EXPECT_FALSE(emit_diagnostic_error(app, "again"));
  // The failed send is still recorded, so both calls reached emit.
  ASSERT_EQ(app.events().size(), 2u);
  EXPECT_EQ(app.events()[0].name, "diagnostic-error");
  EXPECT_EQ(app.events()[0].payload, R"({"message":"Connection failed: x"})");
}

}  // namespace
}  // namespace velto::app
