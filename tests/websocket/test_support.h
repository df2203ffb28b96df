// Helpers shared by the session-core tests: a recording application handle, a log capture for
// one target, and running a task to completion on the process run time.
#pragma once

#include "app/app_handle.h"
#include "log/log.h"
#include "runtime/runtime.h"

#include <spdlog/sinks/base_sink.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velto::testing {

// Long enough for a loaded machine; only a guard against a hang.
inline constexpr auto kGuard = std::chrono::seconds(60);

// The connection's log target.
inline constexpr const char* kWsLogTarget = "velto_diagnostic_lib::websocket";

template <class T>
T run_sync(runtime::Task<T> task) {
  return boost::asio::co_spawn(runtime::global().executor(), std::move(task),
                               boost::asio::use_future)
      .get();
}

struct Event {
  std::string name;
  std::string payload;
};

class RecordingApp : public app::AppHandle {
 public:
  bool emit(std::string_view event, std::string payload_json) override {
    std::function<void()> action;
    bool sent = false;
    {
      std::lock_guard lock(lock_);
      events_.push_back({std::string(event), std::move(payload_json)});
      changed_.notify_all();
      sent = !fail_sends_;
      if (event == hold_event_) action = std::exchange(hold_action_, nullptr);
    }
    if (action) action();
    return sent;
  }
  void request_exit(int code) override { exit_code_ = code; }

  // Runs action inside the next emit of event, before the emitter goes on.
  void on_emit(std::string event, std::function<void()> action) {
    std::lock_guard lock(lock_);
    hold_event_ = std::move(event);
    hold_action_ = std::move(action);
  }

  void fail_sends(bool fail) {
    std::lock_guard lock(lock_);
    fail_sends_ = fail;
  }
  std::vector<Event> events() {
    std::lock_guard lock(lock_);
    return events_;
  }
  std::vector<std::string> names() {
    std::lock_guard lock(lock_);
    std::vector<std::string> out;
    for (auto& e : events_) out.push_back(e.name);
    return out;
  }
  // Waits until at least count events named name were recorded; returns the last of them.
  Event wait_for(const std::string& name, std::size_t count = 1) {
    std::unique_lock lock(lock_);
    Event last;
    const bool ok = changed_.wait_for(lock, kGuard, [&] {
      std::size_t seen = 0;
      for (auto& e : events_) {
        if (e.name == name && ++seen == count) {
          last = e;
          return true;
        }
      }
      return false;
    });
    if (!ok) ADD_FAILURE() << "no event " << name << " #" << count;
    return last;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  bool fail_sends_ = false;
  std::string hold_event_;
  std::function<void()> hold_action_;
  int exit_code_ = -1;
};

// Collects the formatted messages ("ws: ...") of one log target at debug level and above.
class LogCapture : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static std::shared_ptr<LogCapture> attach(const std::string& target) {
    auto sink = std::make_shared<LogCapture>();
    auto& logger = log::get(target);
    logger.sinks().push_back(sink);
    logger.set_level(spdlog::level::debug);
    return sink;
  }

  struct Line {
    spdlog::level::level_enum level;
    std::string text;
  };

  std::vector<Line> lines() {
    std::lock_guard lock(copy_lock_);
    return lines_;
  }
  bool contains(spdlog::level::level_enum level, const std::string& text) {
    for (auto& l : lines())
      if (l.level == level && l.text == text) return true;
    return false;
  }
  void wait_for(const std::string& text) {
    std::unique_lock lock(copy_lock_);
    const bool ok = changed_.wait_for(lock, kGuard, [&] {
      for (auto& l : lines_)
        if (l.text == text) return true;
      return false;
    });
    if (!ok) ADD_FAILURE() << "no log line " << text;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::lock_guard lock(copy_lock_);
    lines_.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size())});
    changed_.notify_all();
  }
  void flush_() override {}

 private:
  std::mutex copy_lock_;
  std::condition_variable changed_;
  std::vector<Line> lines_;
};

}  // namespace velto::testing
