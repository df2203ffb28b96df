// Glob matching with backtracking on the last '*'.
#include "context/glob.h"

namespace velto::context {
namespace {

// Matches one pattern element at p against c; advances p past the element.
bool match_one(std::string_view pattern, std::size_t& p, char c) {
  // The caller ensures p is in range, and Glob::parse has already checked that a '\' has a
  // following character and a '[' has a closing ']'. The loop below relies on that and has no
  // bounds check.
  char head = pattern[p];
  if (head == '?') {
    ++p;
    return true;
  }
  if (head == '\\') {
    p += 2;
    return pattern[p - 1] == c;
  }
  if (head != '[') {
    ++p;
    return head == c;
  }
  std::size_t i = p + 1;
  bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negate) ++i;
  bool found = false;
  bool first = true;
  // Because of `first`, a ']' right after '[' or '[!' is a member, not the end: "[]a]" matches ']'
  // or 'a'.
  while (pattern[i] != ']' || first) {
    first = false;
    char lo = pattern[i];
    char hi = lo;
    // A '-' just before ']' stays literal: "[a-]" matches 'a' or '-', while "[a-z]" is a range.
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      hi = pattern[i + 2];
      i += 2;
    }
    if (lo <= c && c <= hi) found = true;
    ++i;
  }
  p = i + 1;
  return found != negate;
}

}  // namespace

std::optional<Glob> Glob::parse(std::string_view pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      if (i + 1 == pattern.size()) return std::nullopt;
      ++i;
    } else if (pattern[i] == '[') {
      std::size_t j = i + 1;
      if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) ++j;
      if (j < pattern.size() && pattern[j] == ']') ++j;
      while (j < pattern.size() && pattern[j] != ']') ++j;
      if (j == pattern.size()) return std::nullopt;
      i = j;
    }
  }
  return Glob(std::string(pattern));
}

// On a mismatch this goes back to just after the most recent '*' and lets it swallow one more
// character. For "a*b" against "axb", 'b' fails on 'x', so star_t moves to 2 and 'b' then matches
// 'b'.
bool Glob::matches(std::string_view text) const {
  std::string_view pattern = pattern_;
  std::size_t p = 0, t = 0;
  std::size_t star_p = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = ++p;
      star_t = t;
      continue;
    }
    std::size_t next = p;
    if (p < pattern.size() && match_one(pattern, next, text[t])) {
      p = next;
      ++t;
      continue;
    }
    // With no '*' seen yet, a mismatch is final.
    if (star_p == std::string_view::npos) return false;
    p = star_p;
    t = ++star_t;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace velto::context
