// The level filter: comma-separated directives, each a level or "target=level".
#pragma once

#include <spdlog/common.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::log {

struct Directive {
  std::optional<std::string> target;  // none: applies to every target
  spdlog::level::level_enum level = spdlog::level::info;
};

struct Filter {
  std::vector<Directive> directives;
  std::vector<std::string> malformed;  // the directives that did not parse, as written

  // The level of a target: the directive with the longest target that is the target itself
  // or one of its parent module paths; a directive without target when none matches; off
  // when nothing matches at all.
  spdlog::level::level_enum level_for(std::string_view target) const;

  // The most verbose level any directive allows.
  spdlog::level::level_enum most_verbose() const;
};

Filter parse_filter(std::string_view text);

enum class ColourStyle { automatic, always, never };
ColourStyle parse_colour_style(const char* value);

}  // namespace velto::log
