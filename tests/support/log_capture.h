// Captures what the collectors log on chosen targets, as "level target: message" lines.
#pragma once

#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <string>
#include <vector>

#include "log/log.h"

namespace velto::test_support {

// Adds one shared ring-buffer sink to each named logger for as long as the object lives. Copying
// is deleted, so only one destructor takes that sink back out. Capacity is 64 records, so older
// records drop away once more arrive.
class LogCapture {
 public:
  explicit LogCapture(std::vector<std::string> targets) : targets_(std::move(targets)) {
    // The pattern gives each record as its level, then the logger's name, a colon and the message.
    sink_->set_pattern("%l %n: %v");
    for (const auto& target : targets_) log::get(target).sinks().push_back(sink_);
  }
  // Removes the same sink pointer from every target, so records logged after this object ends are
  // not captured.
  ~LogCapture() {
    for (const auto& target : targets_) {
      auto& sinks = log::get(target).sinks();
      std::erase(sinks, sink_);
    }
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    // Each formatted record ends in a line ending; any trailing CR or LF characters are stripped
    // so the lines compare as plain text.
    for (auto& line : sink_->last_formatted()) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      out.push_back(line);
    }
    return out;
  }

 private:
  std::vector<std::string> targets_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ =
      std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
};

}  // namespace velto::test_support
