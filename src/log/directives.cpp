// Parsing and applying the level filter.
#include "log/directives.h"

#include <algorithm>
#include <cctype>

namespace velto::log {
namespace {

// Trims with std::isspace in the C locale: spaces, tabs and line breaks at both ends.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// Matching ignores case, so "WARN" is accepted, but only these six words are; "warning" is
// refused.
std::optional<spdlog::level::level_enum> parse_level(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "error") return spdlog::level::err;
  if (lower == "warn") return spdlog::level::warn;
  if (lower == "info") return spdlog::level::info;
  if (lower == "debug") return spdlog::level::debug;
  if (lower == "trace") return spdlog::level::trace;
  if (lower == "off") return spdlog::level::off;
  return std::nullopt;
}

// Accepts letters, digits, '_', ':' and '-'. An empty or dotted name is not a module path.
bool is_module_path(std::string_view text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == ':' || c == '-';
  });
}

// "a::b" covers "a::b" and "a::b::c", never "a::bc".
bool covers(std::string_view directive_target, std::string_view target) {
  // "a::b" covers "a::b" exactly or any text that continues with "::" right after it; "a::bc"
  // fails the second test.
  if (target.size() < directive_target.size()) return false;
  if (target.substr(0, directive_target.size()) != directive_target) return false;
  return target.size() == directive_target.size() ||
         target.substr(directive_target.size(), 2) == "::";
}

}  // namespace

// Pieces are split on commas and trimmed, and empty ones such as ",," are skipped. Directive order
// is kept because level_for depends on it. Example: "warn, app::net=debug, x=loud" gives two
// directives and records "x=loud" as malformed.
Filter parse_filter(std::string_view text) {
  Filter filter;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const auto piece = trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (piece.empty()) continue;

    const auto equals = piece.find('=');
    if (equals == std::string_view::npos) {
      // A level word is read as a level first, so a bare "debug" sets the global level and never
      // targets a module named debug.
      if (const auto level = parse_level(piece)) {
        filter.directives.push_back({std::nullopt, *level});
      } else if (is_module_path(piece)) {
        // A bare target enables everything for it.
        filter.directives.push_back({std::string(piece), spdlog::level::trace});
      } else {
        filter.malformed.emplace_back(piece);
      }
      continue;
    }
    // The split is at the first '=', so in "a=b=c" the level text "b=c" fails and the whole piece
    // is malformed.
    const auto target = trim(piece.substr(0, equals));
    const auto level = parse_level(trim(piece.substr(equals + 1)));
    if (!level || !is_module_path(target)) {
      filter.malformed.emplace_back(piece);
      continue;
    }
    filter.directives.push_back({std::string(target), *level});
  }
  return filter;
}

// With "info,app=warn,app::net=debug": "app::net::tcp" gets debug, "app::x" gets warn and "other"
// gets info. When two targets are equally long, the >= lets the later directive win.
spdlog::level::level_enum Filter::level_for(std::string_view target) const {
  const Directive* global = nullptr;
  const Directive* specific = nullptr;
  for (const auto& directive : directives) {
    if (!directive.target) {
      global = &directive;  // a later one overrides an earlier one
    } else if (covers(*directive.target, target) &&
               (!specific || directive.target->size() >= specific->target->size())) {
      specific = &directive;
    }
  }
  if (specific) return specific->level;
  return global ? global->level : spdlog::level::off;
}

// spdlog orders levels from trace (most verbose) to off, so the minimum is the most verbose. With
// no directives the result is off.
spdlog::level::level_enum Filter::most_verbose() const {
  auto level = spdlog::level::off;
  for (const auto& directive : directives) level = std::min(level, directive.level);
  return level;
}

// Unlike levels, these words are case-sensitive. An unset variable or any other word gives
// automatic.
ColourStyle parse_colour_style(const char* value) {
  if (!value) return ColourStyle::automatic;
  const std::string_view text(value);
  if (text == "always") return ColourStyle::always;
  if (text == "never") return ColourStyle::never;
  return ColourStyle::automatic;
}

}  // namespace velto::log
