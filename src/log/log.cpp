// The process-wide logger set-up: one spdlog logger per target sharing one stderr sink.
#include "log/log.h"

#include "log/directives.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace velto::log {
namespace {

// lock guards filter, sink and loggers; both public functions hold it for their whole body.
struct Registry {
  std::mutex lock;
  // Before init_from_env runs, every logger is filtered as if VELTO_LOG were "info".
  Filter filter = parse_filter("info");
  std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> sink =
      std::make_shared<spdlog::sinks::stderr_color_sink_mt>(spdlog::color_mode::automatic);
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;

  Registry() { configure_sink(); }

  void configure_sink() {
    sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "[%Y-%m-%dT%H:%M:%S.%fZ %^%l%$ %n] %v", spdlog::pattern_time_type::utc));
  }

  void apply(spdlog::logger& logger) {
    logger.set_level(filter.level_for(logger.name()));
    // Flushing at trace means every message that passes the level is flushed at once.
    logger.flush_on(spdlog::level::trace);
  }
};

// Never destroyed: run-time threads may still log while the process exits, after static
// destructors have run.
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

spdlog::color_mode to_colour_mode(ColourStyle style) {
  switch (style) {
    case ColourStyle::always:
      return spdlog::color_mode::always;
    case ColourStyle::never:
      return spdlog::color_mode::never;
    case ColourStyle::automatic:
      break;
  }
  return spdlog::color_mode::automatic;
}

}  // namespace

// The new sink replaces the old one in every existing logger's sink list, and each logger's level
// is recomputed. A logger fetched earlier therefore follows the new filter and colour.
void init_from_env() {
  auto& reg = registry();
  const std::lock_guard guard(reg.lock);
  const char* filter_text = std::getenv("VELTO_LOG");
  // An unset variable means "info". Malformed directives are reported on stderr and left out of
  // the filter.
  reg.filter = parse_filter(filter_text ? filter_text : "info");
  for (const auto& bad : reg.filter.malformed) {
    std::fprintf(stderr, "warning: invalid logging directive '%s', ignoring it\n", bad.c_str());
  }
  reg.sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(
      to_colour_mode(parse_colour_style(std::getenv("VELTO_LOG_STYLE"))));
  reg.configure_sink();
  for (auto& [name, logger] : reg.loggers) {
    logger->sinks().assign(1, reg.sink);
    reg.apply(*logger);
  }
}

// The returned reference stays valid because the map holds the shared_ptr and never removes
// entries. std::less<> lets find take the string_view without building a string.
spdlog::logger& get(std::string_view target) {
  auto& reg = registry();
  const std::lock_guard guard(reg.lock);
  if (const auto found = reg.loggers.find(target); found != reg.loggers.end()) {
    return *found->second;
  }
  auto logger = std::make_shared<spdlog::logger>(std::string(target), reg.sink);
  reg.apply(*logger);
  // The reference is taken before the shared_ptr is moved into the map.
  auto& result = *logger;
  reg.loggers.emplace(std::string(target), std::move(logger));
  return result;
}

}  // namespace velto::log
