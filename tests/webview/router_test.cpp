// A page call's way through the origin check, the access check and the commands, with the
// real context data and a recorded answer.
#include "webview/router.h"

#include "webview/opener.h"

#include <gtest/gtest.h>

namespace velto::webview {
namespace {

// count tallies every resolve or reject, so a command that answers twice is caught even though
// only the first answer is kept.
struct Answer {
  bool answered = false;
  bool ok = false;
  std::string text;
  int count = 0;
};

class Recorder : public InvokeResolver {
 public:
  explicit Recorder(Answer& answer) : answer_(answer) {}
  void resolve(std::string result_json) override { record(true, std::move(result_json)); }
  void reject(std::string message) override { record(false, std::move(message)); }

 private:
  // The count goes up on every call. Later answers are ignored, and the current count is copied
  // into the first answer when it is stored.
  void record(bool ok, std::string text) {
    ++answer_.count;
    if (answer_.answered) return;
    answer_ = {true, ok, std::move(text), answer_.count};
  }
  Answer& answer_;
};

// Records instead of opening anything; returning nullopt reports success to the opener plugin.
class RecordingOpener : public SystemOpener {
 public:
  std::vector<std::string> opened;
  std::optional<std::string> open_url(const std::string& url) override {
    opened.push_back(url);
    return std::nullopt;
  }
  std::optional<std::string> reveal_item(const std::string& path) override {
    opened.push_back("reveal " + path);
    return std::nullopt;
  }
};

// This page's origin is the one allowed by the policy the router is built with.
constexpr const char* PAGE = "velto://localhost/index.html";

class RouterTest : public ::testing::Test {
 protected:
  // The router gets the real embedded-asset context, a policy allowing only the asset origin, the
  // opener plugin and a program handler. The handler records every name it is offered and takes
  // only get_current_state.
  RouterTest()
      : context_(context::build_context(context::AssetTable(context::embedded_assets()))),
        opener_(std::make_shared<RecordingOpener>()) {
    CoreEnv core;
    core.context = &context_;
    core.events = &events_;
    // Only the page scripts are kept; native callbacks in the emission are ignored.
    core.deliver = [this](EventRegistry::Emission e) {
      for (auto& s : e.scripts) delivered_.push_back(s.script);
    };
    // Only "main" exists, with fixed values, so each window query has a known answer; for example
    // outer_position gives {"x":-3,"y":40}.
    core.window = [](std::string_view label) -> std::optional<WindowState> {
      if (label != "main") return std::nullopt;
      WindowState state;
      state.label = "main";
      state.title = "Velto Diagnostic";
      state.inner_size = {1024, 768};
      state.outer_position = {-3, 40};
      state.scale_factor = 1.0;
      state.resizable = true;
      return state;
    };
    core.window_labels = [] { return std::vector<std::string>{"main"}; };
    router_ = std::make_unique<Router>(
        context_, OriginPolicy({"velto://localhost"}),
        std::vector<std::shared_ptr<Plugin>>{std::make_shared<OpenerPlugin>(opener_)},
        [this](const Invoke& call) {
          handled_.push_back(call.command);
          // Returning false lets the router go on to the built-in commands or report the command
          // as not found.
          if (call.command != "get_current_state") return false;
          call.resolve("{\"status\":1}");
          return true;
        },
        std::move(core));
  }

  // Dispatches as webview "main" in window "main" from the given page. The Recorder writes into
  // the local answer, so the value returned reflects only answers given before dispatch returns.
  Answer call(const std::string& command, nlohmann::json args = nlohmann::json::object(),
              const std::string& page = PAGE) {
    Answer answer;
    Invoke invoke{command, std::move(args), "main", "main", std::make_shared<Recorder>(answer)};
    router_->dispatch(page, invoke);
    return answer;
  }

  // router_ is declared last, so it is destroyed first, before the context, registry and opener it
  // uses.
  context::Context context_;
  EventRegistry events_;
  std::shared_ptr<RecordingOpener> opener_;
  std::vector<std::string> delivered_;
  std::vector<std::string> handled_;
  std::unique_ptr<Router> router_;
};

// The program handler is offered the wrong-case name too, and declines it, so it ends as not
// found. "plugin:event" has no command part after a "|", and "plugin:|listen" has an empty plugin
// name; both are also not found.
TEST_F(RouterTest, ProgramCommandsPassWithoutAGrantAndUnknownNamesAreNotFound) {
  Answer state = call("get_current_state");
  EXPECT_TRUE(state.ok);
  EXPECT_EQ(state.text, "{\"status\":1}");
  Answer unknown = call("Get_Current_State");
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.text, "Command Get_Current_State not found");
  EXPECT_EQ(handled_, (std::vector<std::string>{"get_current_state", "Get_Current_State"}));
  EXPECT_EQ(call("plugin:event").text, "Command plugin:event not found");
  EXPECT_EQ(call("plugin:|listen").text, "Command plugin:|listen not found");
}

// Lookalike hosts, other schemes, about:blank and an empty page are all refused. handled_ stays
// empty and no listener is registered, so the refusal comes before the program handler and the
// event commands.
TEST_F(RouterTest, CallsFromAnyOtherOriginAreRefusedBeforeAnyCommandRuns) {
  for (const char* page :
       {"http://127.0.0.1:8000/", "velto://evil/index.html", "https://localhost/index.html",
        "velto://localhost.evil/", "about:blank", ""}) {
    SCOPED_TRACE(page);
    Answer own = call("get_current_state", nlohmann::json::object(), page);
    EXPECT_TRUE(own.answered);
    EXPECT_FALSE(own.ok);
    EXPECT_NE(own.text.find("not allowed from origin"), std::string::npos);
    EXPECT_FALSE(call("plugin:event|listen",
                      {{"event", "x"}, {"target", {{"kind", "Any"}}}, {"handler", 1}}, page)
                     .ok);
  }
  EXPECT_TRUE(handled_.empty());
  EXPECT_EQ(events_.page_listener_count(), 0u);
}

// Allowed queries are compared exactly against their JSON text, while refused or unsupported
// commands are matched by a part of the error. Writes, webview creation, opening paths, updates
// and shell calls are all refused.
TEST_F(RouterTest, AccessCheckDecidesBuiltInCommands) {
  struct Row {
    const char* command;
    nlohmann::json args;
    bool ok;
    const char* text;  // the answer, or a part of the error
  };
  const Row rows[] = {
      {"plugin:window|title", nlohmann::json::object(), true, "\"Velto Diagnostic\""},
      {"plugin:window|inner_size", nlohmann::json::object(), true,
       "{\"width\":1024,\"height\":768}"},
      {"plugin:window|outer_position", {{"label", "main"}}, true, "{\"x\":-3,\"y\":40}"},
      {"plugin:window|scale_factor", nlohmann::json::object(), true, "1.0"},
      {"plugin:window|is_resizable", nlohmann::json::object(), true, "true"},
      {"plugin:window|is_fullscreen", nlohmann::json::object(), true, "false"},
      {"plugin:window|get_all_windows", nlohmann::json::object(), true, "[\"main\"]"},
      {"plugin:window|title", {{"label", "other"}}, false, "window not found: other"},
      {"plugin:window|title", {{"label", 5}}, false, "invalid args `label` for command `title`"},
      {"plugin:app|version", nlohmann::json::object(), true, "\"0.0.15\""},
      {"plugin:app|name", nlohmann::json::object(), true, "\"Velto Diagnostic\""},
      {"plugin:app|identifier", nlohmann::json::object(), true,
       "\"com.quorvane.velto-diagnostic\""},
      {"plugin:webview|get_all_webviews", nlohmann::json::object(), true,
       "[{\"windowLabel\":\"main\",\"label\":\"main\"}]"},
      {"plugin:menu|new", nlohmann::json::object(), false,
       "is not supported by this window backend"},
      {"plugin:window|cursor_position", nlohmann::json::object(), false, "is not supported"},
      {"plugin:window|set_title", {{"value", "x"}}, false, "window.set_title not allowed"},
      {"plugin:window|set_size", nlohmann::json::object(), false, "not allowed"},
      {"plugin:webview|create_webview", nlohmann::json::object(), false, "not allowed"},
      {"plugin:opener|open_path", {{"path", "/etc"}}, false, "opener.open_path not allowed"},
      {"plugin:updater|check", nlohmann::json::object(), false, "updater.check not allowed"},
      {"plugin:updater|download_and_install", nlohmann::json::object(), false, "not allowed"},
      {"plugin:shell|execute", nlohmann::json::object(), false, "not allowed"},
  };
  for (const auto& row : rows) {
    Answer answer = call(row.command, row.args);
    ASSERT_TRUE(answer.answered) << row.command;
    EXPECT_EQ(answer.ok, row.ok) << row.command << ": " << answer.text;
    if (row.ok) {
      EXPECT_EQ(answer.text, row.text) << row.command;
    } else {
      EXPECT_NE(answer.text.find(row.text), std::string::npos)
          << row.command << ": " << answer.text;
    }
    // Exactly one answer per call catches a command that both rejects and resolves.
    EXPECT_EQ(answer.count, 1) << row.command;
  }
}

// listen answers with the new listener's id as a bare JSON number. emit then reaches handler 4
// with that id and with the payload re-serialised, its quote escaped.
TEST_F(RouterTest, EventCommandsRegisterRemoveAndEmit) {
  Answer listen =
      call("plugin:event|listen",
           {{"event", "diagnostic-status"}, {"target", {{"kind", "Any"}}}, {"handler", 4u}});
  ASSERT_TRUE(listen.ok) << listen.text;
  // stoull works only because the answer is a bare number.
  std::uint64_t id = std::stoull(listen.text);
  EXPECT_EQ(events_.page_listener_count(), 1u);

  Answer emit =
      call("plugin:event|emit", {{"event", "diagnostic-status"}, {"payload", {{"a", "\""}}}});
  EXPECT_TRUE(emit.ok);
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0],
            "window.__VELTO_CALLBACKS__?.[4]?.({ event: \"diagnostic-status\", id: " +
                std::to_string(id) + ", payload: {\"a\":\"\\\"\"} })");
  // emit_to without a payload delivers null.
  EXPECT_TRUE(call("plugin:event|emit_to", {{"target", {{"kind", "Window"}, {"label", "main"}}},
                                            {"event", "diagnostic-status"}})
                  .ok);
  ASSERT_EQ(delivered_.size(), 2u);
  EXPECT_NE(delivered_[1].find("payload: null"), std::string::npos);

  Answer unlisten =
      call("plugin:event|unlisten", {{"event", "diagnostic-status"}, {"eventId", id}});
  EXPECT_TRUE(unlisten.ok);
  EXPECT_EQ(unlisten.text, "null");
  EXPECT_EQ(events_.page_listener_count(), 0u);

  // A missing key names the argument, the command and the key in a fixed text.
  Answer missing = call("plugin:event|listen", {{"target", {{"kind", "Any"}}}, {"handler", 1}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text,
            "invalid args `event` for command `listen`: command listen missing required key event");
  Answer bad_target =
      call("plugin:event|listen", {{"event", "e"}, {"target", "everywhere"}, {"handler", 1}});
  EXPECT_FALSE(bad_target.ok);
  EXPECT_NE(bad_target.text.find("invalid args `target` for command `listen`"), std::string::npos);
}

// https, mailto, tel and http, including loopback, are opened. file, javascript and smb are
// refused with a fixed message and never reach the opener, as the recorded list of four in request
// order shows.
TEST_F(RouterTest, LinkOpenerOpensOnlyAddressesInItsScope) {
  const std::pair<const char*, bool> rows[] = {
      {"https://example.invalid/help", true},
      {"mailto:help@example.invalid", true},
      {"tel:+15550100", true},
      {"http://127.0.0.1/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"smb://server/share", false},
  };
  for (const auto& [url, allowed] : rows) {
    Answer answer = call("plugin:opener|open_url", {{"url", url}});
    EXPECT_EQ(answer.ok, allowed) << url << ": " << answer.text;
    if (!allowed) {
      EXPECT_EQ(answer.text, std::string("Not allowed to open url ") + url);
    }
  }
  EXPECT_EQ(opener_->opened,
            (std::vector<std::string>{"https://example.invalid/help", "mailto:help@example.invalid",
                                      "tel:+15550100", "http://127.0.0.1/"}));
  EXPECT_TRUE(call("plugin:opener|reveal_item_in_dir", {{"path", "/tmp"}}).ok);
  EXPECT_EQ(opener_->opened.back(), "reveal /tmp");
  // Without a url argument the call fails.
  EXPECT_FALSE(call("plugin:opener|open_url", nlohmann::json::object()).ok);
}

// parse_ipc_message returns either an IpcMessage or an error string, and args default to an empty
// object when absent. A non-object, a non-string cmd, a missing cmd, cut-off JSON and null all
// give the same error.
TEST(IpcMessage, ParsesTheBridgeForm) {
  auto parsed = parse_ipc_message(R"({"cmd":"get_current_state","args":{"a":1}})");
  auto* message = std::get_if<IpcMessage>(&parsed);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->command, "get_current_state");
  EXPECT_EQ(message->args, (nlohmann::json{{"a", 1}}));
  EXPECT_EQ(std::get<IpcMessage>(parse_ipc_message(R"({"cmd":"x"})")).args,
            nlohmann::json::object());
  for (const char* bad : {"", "[]", "{\"cmd\":1}", "{\"args\":{}}", "{\"cmd\":\"x\"", "null"}) {
    EXPECT_EQ(std::get<std::string>(parse_ipc_message(bad)), "invalid IPC message") << bad;
  }
}

// Copying a tree recurses per level: arguments deeper than 128 levels are refused unread,
// however deep they go.
TEST(IpcMessage, RefusesArgumentsNestedDeeperThanTheReaderTakes) {
  // message_with(n) builds args of n nested empty arrays; 128 is the deepest accepted, and 129 is
  // already refused.
  auto message_with = [](std::size_t depth) {
    return R"({"cmd":"x","args":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  EXPECT_TRUE(std::holds_alternative<IpcMessage>(parse_ipc_message(message_with(128))));
  for (std::size_t depth : {129, 200000}) {
    auto parsed = parse_ipc_message(message_with(depth));
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << depth;
    EXPECT_EQ(std::get<std::string>(parsed),
              "invalid IPC message: arguments nested deeper than 128 levels");
  }
}

// Scheme and host compare without regard to case, as the upper-case asset URI passes. The port
// must match exactly, so an omitted port only matches an origin without one, and ":8080" fails
// against the portless asset origin. Hosts that merely start with or contain the allowed one fail,
// as do file, about, data and unparsable strings.
TEST(OriginPolicy, ComparesSchemeHostAndPortExactly) {
  OriginPolicy policy({"velto://localhost", "http://localhost:1420"});
  const std::pair<const char*, bool> rows[] = {
      {"velto://localhost/index.html", true},
      {"velto://localhost", true},
      {"VELTO://LOCALHOST/x", true},
      {"http://localhost:1420/", true},
      {"http://localhost:1421/", false},
      {"http://localhost/", false},
      {"https://localhost:1420/", false},
      {"velto://localhost.evil.invalid/", false},
      {"velto://evil.invalid/localhost", false},
      {"velto://localhost:8080/", false},
      {"file:///index.html", false},
      {"about:blank", false},
      {"data:text/html,<p>replaced</p>", false},
      {"garbage", false},
  };
  for (const auto& [uri, allowed] : rows) EXPECT_EQ(policy.allows(uri), allowed) << uri;
  // A normal build allows only the asset protocol.
  EXPECT_EQ(OriginPolicy::for_build("http://localhost:1420").allowed(),
            std::vector<std::string>{"velto://localhost"});
}

}  // namespace
}  // namespace velto::webview
