// Semantic versions as the updater compares them: Semantic Versioning 2.0.0 precedence,
// with the build metadata taking part in the order as a last key.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::updater {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers, empty when none
  std::vector<std::string> build;  // build metadata identifiers, empty when none

  // major.minor.patch, then "-" and the pre-release, then "+" and the build metadata.
  std::string to_string() const;

  friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b) {
    return (a <=> b) == std::strong_ordering::equal;
  }
};

// A Semantic Versioning 2.0.0 version exactly as written (no white space, no "v").
// Nothing when it does not parse.
std::optional<SemVer> parse_semver(std::string_view text);

// The manifest's form: trims Unicode white space at both ends, drops one leading lower-case
// "v" and parses the rest with parse_semver.
std::optional<SemVer> parse_version(std::string_view text);

}  // namespace velto::updater
