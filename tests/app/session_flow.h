// The session flow's test bench: its own state, client slot and recording page, the deps that
// point the flow at a server, the event names with each status reduced to its phase, and what
// an offline end leaves.
#pragma once

#include "app/commands.h"
#include "app/session.h"
#include "websocket/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velto::testing {

inline collectors::DiagnosticReport sample_report() {
  collectors::DiagnosticReport report;
  report.system.hostname = "desk-7";
  report.collection_timestamp = "2026-12-15T18:00:00.123+00:00";
  report.privileged = false;
  return report;
}

inline std::vector<std::string> statuses(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (auto& e : events) {
    if (e.name == "diagnostic-status")
      out.push_back(nlohmann::json::parse(e.payload)["phase"]);
    else
      out.push_back(e.name);
  }
  return out;
}

struct Flow {
  app::AppStateLock state{app::initial_app_state()};
  websocket::ClientSlot slot =
      std::make_shared<runtime::RwLock<std::optional<websocket::WsClient>>>();
  std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();

  app::SessionDeps deps(std::string url,
                        std::function<collectors::DiagnosticReport()> collect = sample_report) {
    app::SessionDeps d;
    d.is_elevated = [] { return false; };
    d.collect = std::move(collect);
    d.server_url = std::move(url);
    d.state = &state;
    d.slot = slot;
    d.poll_period = std::chrono::milliseconds(50);
    return d;
  }
  std::string current() { return run_sync(app::get_current_state(state, slot)); }
  nlohmann::json current_json() { return nlohmann::json::parse(current()); }

  // The offline end of a failed attempt: the page told the error, then "offline"; the report
  // kept; no session, no live status and no client stored.
  void expect_offline_with(const std::string& error) {
    const auto events = app->events();
    ASSERT_EQ(statuses(events),
              (std::vector<std::string>{"elevation", "collecting", "diagnostic-report",
                                        "connecting", "diagnostic-error", "offline"}));
    EXPECT_EQ(nlohmann::json::parse(events[4].payload), nlohmann::json({{"message", error}}));
    auto now = current_json();
    EXPECT_EQ(now["error"], error);
    EXPECT_EQ(now["status"],
              nlohmann::json::parse(R"({"phase":"offline",)"
                                    R"("message":"Offline -- diagnostics collected locally"})"));
    EXPECT_FALSE(now["report"].is_null());
    EXPECT_TRUE(now["session"].is_null());
    EXPECT_TRUE(now["connection_status"].is_null());
    EXPECT_FALSE(run_sync([](websocket::ClientSlot held) -> runtime::Task<bool> {
      co_return (co_await held->read())->has_value();
    }(slot)));
  }
};

}  // namespace velto::testing
