// The generated case tables behind to_upper_full and to_lower_full.
#pragma once

#include <cstddef>

namespace velto::collectors::unicode_case {

// One code point and what it maps to (up to three code points, 0-padded).
struct CaseMapping {
  char32_t from;
  char32_t to[3];
};

// Sorted by `from`.
extern const CaseMapping kUpper[];
extern const std::size_t kUpperCount;
extern const CaseMapping kLower[];
extern const std::size_t kLowerCount;

}  // namespace velto::collectors::unicode_case
