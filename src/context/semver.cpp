// Semantic-version text parsing for the package version.
#include "context/semver.h"

#include <cctype>

namespace velto::context {
namespace {

std::optional<std::uint64_t> parse_number(std::string_view part) {
  // Leading zeros are refused: "0" passes but "01" does not.
  if (part.empty() || (part.size() > 1 && part[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : part) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // A value that could pass the maximum after one more digit is refused before multiplying, so
    // the arithmetic never wraps.
    if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty.
bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    // When no dot remains, the npos length takes the rest of the text as the last identifier.
    std::string_view id = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // An empty identifier refuses "a..b", a leading dot and a trailing dot.
    if (id.empty()) return false;
    for (char c : id) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::optional<Semver> parse_semver(std::string_view text) {
  Semver out;
  // Build metadata is split off first, at the first '+'. So in "1.0.0+a-b" the '-' belongs to the
  // build part and is not read as a pre-release marker.
  std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    out.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(out.build)) return std::nullopt;
    text = text.substr(0, plus);
  }
  // The first '-' starts the pre-release, so "1.0.0-rc-1" gives pre "rc-1".
  std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    out.pre = std::string(text.substr(dash + 1));
    if (!valid_identifiers(out.pre)) return std::nullopt;
    text = text.substr(0, dash);
  }
  std::size_t d1 = text.find('.');
  if (d1 == std::string_view::npos) return std::nullopt;
  std::size_t d2 = text.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  auto major = parse_number(text.substr(0, d1));
  auto minor = parse_number(text.substr(d1 + 1, d2 - d1 - 1));
  auto patch = parse_number(text.substr(d2 + 1));
  if (!major || !minor || !patch) return std::nullopt;
  out.major = *major;
  out.minor = *minor;
  out.patch = *patch;
  return out;
}

}  // namespace velto::context
