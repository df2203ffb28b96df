// The report's RFC 3339 time stamp.
#include "collectors/collect.h"

#include <gtest/gtest.h>

namespace {

// format_timestamp takes whole seconds and nanoseconds. It drops the fraction when it is zero and
// otherwise writes the fewest of 3, 6 or 9 digits that hold it exactly. So 120000000 ns gives
// .120, 500000 ns needs six digits (.000500), and 100 ns needs all nine.
TEST(Timestamp, FractionHasThreeSixOrNineDigits) {
  using velto::collectors::format_timestamp;
  const std::int64_t t = 1765805716;  // 2025-12-15T13:35:16Z
  const struct {
    std::uint32_t nanoseconds;
    std::string_view text;
  } cases[] = {
      {0, "2025-12-15T13:35:16+00:00"},
      {120000000, "2025-12-15T13:35:16.120+00:00"},
      {500000000, "2025-12-15T13:35:16.500+00:00"},
      {500000, "2025-12-15T13:35:16.000500+00:00"},
      {123456700, "2025-12-15T13:35:16.123456700+00:00"},
      {100, "2025-12-15T13:35:16.000000100+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_timestamp(t, c.nanoseconds), c.text);
  // The epoch, a leap day and a late second check the calendar arithmetic away from the first
  // case.
  EXPECT_EQ(format_timestamp(0, 0), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(format_timestamp(951782400, 0), "2000-02-29T00:00:00+00:00");
  EXPECT_EQ(format_timestamp(4102444799, 0), "2099-12-31T23:59:59+00:00");
}

// 25 characters is the length with no fraction, and the date always takes the first ten
// characters, so T sits at index 10.
TEST(Timestamp, CurrentTimeHasTheSameShape) {
  const auto now = velto::collectors::current_timestamp();
  ASSERT_GE(now.size(), 25u);
  EXPECT_EQ(now.substr(now.size() - 6), "+00:00");
  EXPECT_EQ(now[10], 'T');
}

}  // namespace
