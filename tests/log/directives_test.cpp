// The level filter: directives, most specific target wins, malformed ones skipped.
#include "log/directives.h"

#include <gtest/gtest.h>

namespace {

using spdlog::level::level_enum;
using velto::log::parse_filter;

TEST(LogFilter, MostSpecificDirectiveWinsPerTarget) {
  const struct {
    std::string_view filter;
    std::string_view target;
    level_enum level;
  } cases[] = {
      {"info", "velto_diagnostic", spdlog::level::info},
      {"warn", "velto_diagnostic_lib::websocket", spdlog::level::warn},
      {"info,velto_diagnostic_lib::websocket=debug", "velto_diagnostic_lib::websocket",
       spdlog::level::debug},
      {"info,velto_diagnostic_lib::websocket=debug", "velto_diagnostic_lib", spdlog::level::info},
      {"velto_diagnostic_lib=trace,velto_diagnostic_lib::collectors=error",
       "velto_diagnostic_lib::collectors::network::windows", spdlog::level::err},
      {"velto_diagnostic_lib=trace,velto_diagnostic_lib::collectors=error",
       "velto_diagnostic_lib::websocket", spdlog::level::trace},
      // A target covers its own path and the paths below it, not a longer name.
      {"velto_diagnostic=debug", "velto_diagnostic_lib", spdlog::level::off},
      {"velto_diagnostic=debug", "velto_diagnostic", spdlog::level::debug},
      {"WARN", "velto_diagnostic", spdlog::level::warn},
      {"error,info", "velto_diagnostic", spdlog::level::info},
      {"off", "velto_diagnostic", spdlog::level::off},
  };
  for (const auto& c : cases) {
    // Each case parses a fresh filter and asks for the level of one target. A bare level sets the
    // default, and target=level covers that target and the paths below it after ::, with the
    // longest matching target winning. A later bare level replaces an earlier one, and level names
    // ignore case. With no bare level, unmatched targets are off.
    EXPECT_EQ(parse_filter(c.filter).level_for(c.target), c.level)
        << c.filter << " for " << c.target;
  }
}

TEST(LogFilter, MalformedDirectivesAreReportedAndSkipped) {
  // " warn " is accepted once its spaces are trimmed. An unknown level, an empty target and a
  // space inside a target are each recorded as written and skipped, and the rest of the filter
  // still applies.
  const auto filter = parse_filter("velto_diagnostic=loud, warn ,=debug,bad target");
  EXPECT_EQ(filter.malformed,
            (std::vector<std::string>{"velto_diagnostic=loud", "=debug", "bad target"}));
  EXPECT_EQ(filter.level_for("velto_diagnostic"), spdlog::level::warn);
}

TEST(LogFilter, MostVerboseLevelIsTheGlobalMaximum) {
  // most_verbose takes the most verbose level across the default and every per-target directive,
  // so warn plus a trace override gives trace.
  EXPECT_EQ(parse_filter("warn,velto_diagnostic_lib::websocket=trace").most_verbose(),
            spdlog::level::trace);
  EXPECT_EQ(parse_filter("error").most_verbose(), spdlog::level::err);
}

TEST(LogFilter, ColourStyle) {
  using velto::log::ColourStyle;
  EXPECT_EQ(velto::log::parse_colour_style("always"), ColourStyle::always);
  EXPECT_EQ(velto::log::parse_colour_style("never"), ColourStyle::never);
  EXPECT_EQ(velto::log::parse_colour_style("auto"), ColourStyle::automatic);
  // An unset variable, passed as null, is treated like "auto".
  EXPECT_EQ(velto::log::parse_colour_style(nullptr), ColourStyle::automatic);
}

}  // namespace
