// Glob patterns ('*' any run of characters, '?' one character, [set]) matched against
// whole texts: window labels in grants and URLs in the link opener's scope.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::context {

class Glob {
 public:
  // Nothing for a malformed pattern (an unclosed '[' or a trailing '\').
  static std::optional<Glob> parse(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

  bool operator==(const Glob& other) const { return pattern_ == other.pattern_; }

 private:
  explicit Glob(std::string pattern) : pattern_(std::move(pattern)) {}
  std::string pattern_;
};

}  // namespace velto::context
