// The event registry: who gets an event, and the script that reaches a page handler.
#include "webview/events.h"

#include <gtest/gtest.h>

namespace velto::webview {
namespace {

// The arguments are the handler number, event name, listener id and payload. The name is written
// as a quoted string with the quote escaped and "</script>" left as is, while the payload JSON is
// inserted unchanged. Optional chaining makes the script do nothing when the callback table or the
// handler is missing.
TEST(EventDelivery, ScriptCallsTheRegisteredHandlerWithEscapedName) {
  EXPECT_EQ(
      delivery_script(7, "diagnostic-status", 3, R"({"phase":"ready","message":"Ready"})"),
      R"(window.__VELTO_CALLBACKS__?.[7]?.({ event: "diagnostic-status", id: 3, payload: {"phase":"ready","message":"Ready"} }))");
  EXPECT_EQ(
      delivery_script(1, "a\"b</script>", 2, "null"),
      R"(window.__VELTO_CALLBACKS__?.[1]?.({ event: "a\"b</script>", id: 2, payload: null }))");
}

// listen takes a webview label, an event name, a target and a handler number, and returns a
// listener id. broadcast matches by name only, ignoring each listener's target. The three
// diagnostic-status page listeners give three scripts in the order they were registered, across
// both webviews.
TEST(EventRegistry, BroadcastReachesEveryListenerOfTheNamePageAndNative) {
  EventRegistry registry;
  std::uint64_t a = registry.listen("main", "diagnostic-status", {}, 11);
  std::uint64_t b =
      registry.listen("main", "diagnostic-status", {EventTarget::Kind::Window, "main"}, 12);
  registry.listen("main", "diagnostic-report", {}, 13);
  registry.listen("other", "diagnostic-status", {}, 14);
  std::vector<std::string> native_seen;
  registry.listen_native("diagnostic-status",
                         [&](const NativeEvent& e) { native_seen.push_back(e.payload_json); });
  EXPECT_NE(a, b);

  auto emission = registry.broadcast("diagnostic-status", "{\"x\":1}");
  ASSERT_EQ(emission.scripts.size(), 3u);
  EXPECT_EQ(emission.scripts[0].webview_label, "main");
  EXPECT_NE(emission.scripts[0].script.find("[11]"), std::string::npos);
  EXPECT_NE(emission.scripts[1].script.find("[12]"), std::string::npos);
  EXPECT_EQ(emission.scripts[2].webview_label, "other");
  ASSERT_EQ(emission.native.size(), 1u);
  // Native listeners come back as callback and event pairs for the caller to run; native_seen
  // holds one entry, so broadcast did not call the callback itself.
  emission.native[0].first(emission.native[0].second);
  EXPECT_EQ(native_seen, std::vector<std::string>{"{\"x\":1}"});

  EXPECT_TRUE(registry.broadcast("nobody-listens", "null").scripts.empty());
  // Event names are compared case-sensitively, so the differently cased name reaches nobody.
  EXPECT_TRUE(registry.broadcast("Diagnostic-Status", "null").scripts.empty());
}

// unlisten succeeds only when the webview, event and id all match, and gives false for a second
// removal. forget_webview drops every listener registered from that label.
TEST(EventRegistry, UnlistenAndForgetRemoveOnlyTheirListeners) {
  EventRegistry registry;
  std::uint64_t a = registry.listen("main", "e", {}, 1);
  std::uint64_t b = registry.listen("main", "e", {}, 2);
  registry.listen("other", "e", {}, 3);
  EXPECT_FALSE(registry.unlisten("main", "other-event", a));
  EXPECT_FALSE(registry.unlisten("other", "e", a));
  EXPECT_TRUE(registry.unlisten("main", "e", a));
  EXPECT_FALSE(registry.unlisten("main", "e", a));
  EXPECT_EQ(registry.broadcast("e", "1").scripts.size(), 2u);
  registry.forget_webview("main");
  auto left = registry.broadcast("e", "1");
  ASSERT_EQ(left.scripts.size(), 1u);
  EXPECT_EQ(left.scripts[0].webview_label, "other");
  (void)b;
}

// Any reaches all page and native listeners, App only the native ones, Window and WebviewWindow
// only the pages with that label, and AnyLabel with an unknown label reaches nothing.
TEST(EventRegistry, EmitToReachesTheTargetOnly) {
  EventRegistry registry;
  registry.listen("main", "e", {}, 1);
  registry.listen("other", "e", {}, 2);
  int native = 0;
  registry.listen_native("e", [&](const NativeEvent&) { ++native; });
  struct Row {
    EventTarget target;
    std::size_t scripts;
    std::size_t natives;
  };
  const Row rows[] = {
      {{EventTarget::Kind::Any, ""}, 2, 1},
      {{EventTarget::Kind::App, ""}, 0, 1},
      {{EventTarget::Kind::Window, "main"}, 1, 0},
      {{EventTarget::Kind::WebviewWindow, "other"}, 1, 0},
      {{EventTarget::Kind::AnyLabel, "nobody"}, 0, 0},
  };
  for (const auto& row : rows) {
    auto emission = registry.emit_to(row.target, "e", "null");
    EXPECT_EQ(emission.scripts.size(), row.scripts) << static_cast<int>(row.target.kind);
    EXPECT_EQ(emission.native.size(), row.natives) << static_cast<int>(row.target.kind);
  }
}

// A target must be an object with a string kind from the known set, and Window also needs a label.
// null, a bare string, a missing label, an unknown kind and a numeric kind all give an empty
// result.
TEST(EventTarget, ReadsTheTargetForms) {
  using nlohmann::json;
  EXPECT_EQ(EventTarget::from_json(json{{"kind", "Any"}})->kind, EventTarget::Kind::Any);
  auto window = EventTarget::from_json(json{{"kind", "Window"}, {"label", "main"}});
  ASSERT_TRUE(window);
  EXPECT_EQ(window->label, "main");
  for (const json& bad : {json(nullptr), json("Any"), json{{"kind", "Window"}},
                          json{{"kind", "Everything"}}, json{{"kind", 1}}}) {
    EXPECT_FALSE(EventTarget::from_json(bad)) << bad.dump();
  }
}

}  // namespace
}  // namespace velto::webview
