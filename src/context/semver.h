// A semantic version parsed from text (major.minor.patch, optional -pre and +build).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::context {

struct Semver {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // without the leading '-'
  std::string build;  // without the leading '+'

  bool operator==(const Semver&) const = default;
};

// Nothing when the text is not a semantic version.
std::optional<Semver> parse_semver(std::string_view text);

}  // namespace velto::context
