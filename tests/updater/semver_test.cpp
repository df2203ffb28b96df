// Version parsing and the update order (build metadata takes part).
#include <gtest/gtest.h>

#include "updater/semver.h"

namespace velto::updater {
namespace {

// One parse case: the input text and the to_string output it must give.
struct ParseCase {
  const char* text;
  const char* normal;  // nullptr: must not parse
};

TEST(ParseVersion, AcceptsAndNormalises) {
  // A single lowercase v and surrounding whitespace, Unicode spaces included, are dropped. Leading
  // zeros are refused in the three numbers and in numeric pre-release identifiers but allowed in
  // build metadata. The largest 64-bit value parses and one more does not, and any text after the
  // version fails.
  const ParseCase cases[] = {
      {"0.0.15", "0.0.15"},
      {" v0.0.16 ", "0.0.16"},
      {"\t\n0.0.16\r", "0.0.16"},
      {"\xC2\xA0"
       "1.2.3"
       "\xE3\x80\x80",
       "1.2.3"},                                // U+00A0 and U+3000
      {"\xE2\x80\xA8v1.2.3\xC2\x85", "1.2.3"},  // U+2028 and U+0085
      {"1.2.3-rc.1", "1.2.3-rc.1"},
      {"1.2.3-0.a-b.9", "1.2.3-0.a-b.9"},
      {"1.2.3+001.build-5", "1.2.3+001.build-5"},
      {"1.2.3-alpha+exp.sha.5114f85", "1.2.3-alpha+exp.sha.5114f85"},
      {"18446744073709551615.0.0", "18446744073709551615.0.0"},
      {"V0.0.16", nullptr},
      {"vv0.0.16", nullptr},
      {"v 0.0.16", nullptr},
      {"0.0", nullptr},
      {"0.0.1.2", nullptr},
      {"01.0.0", nullptr},
      {"0.01.0", nullptr},
      {"0.0.01", nullptr},
      {"1.2.3-01", nullptr},
      {"1.2.3-", nullptr},
      {"1.2.3+", nullptr},
      {"1.2.3-a..b", nullptr},
      {"1.2.3+a_b", nullptr},
      {"1.2.-3", nullptr},
      {"18446744073709551616.0.0", nullptr},
      {"", nullptr},
      {"\xC2\xA0", nullptr},
      {"1.2.3 x", nullptr},
      {"\xFF"
       "1.2.3",
       nullptr},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_version(c.text);
    if (c.normal == nullptr) {
      EXPECT_FALSE(parsed.has_value()) << '"' << c.text << '"';
    } else {
      ASSERT_TRUE(parsed.has_value()) << '"' << c.text << '"';
      // to_string gives the normal form, without the v or the whitespace.
      EXPECT_EQ(parsed->to_string(), c.normal);
    }
  }
}

// Each row is strictly lower than the next.
TEST(VersionOrder, AscendingChain) {
  // A pre-release ranks below its release and build metadata above it. Numeric identifiers compare
  // by value (beta.2 < beta.11, +2 < +10) and below alphanumeric ones (+10 < +a), a longer list of
  // equal identifiers ranks higher (alpha < alpha.1, +2 < +2.0), and +1 and +01, equal in value,
  // are still ordered.
  const char* chain[] = {
      "0.0.14",      "0.0.15-alpha",  "0.0.15-alpha.1", "0.0.15-alpha.beta",
      "0.0.15-beta", "0.0.15-beta.2", "0.0.15-beta.11", "0.0.15-rc.1",
      "0.0.15",      "0.0.15+1",      "0.0.15+01",      "0.0.15+2",
      "0.0.15+2.0",  "0.0.15+10",     "0.0.15+a",       "0.0.15+b",
      "0.0.16-rc.1", "0.0.16",        "0.1.0",          "1.0.0",
      "10.0.0",
  };
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    const auto low = parse_version(chain[i]);
    const auto high = parse_version(chain[i + 1]);
    ASSERT_TRUE(low && high) << chain[i] << " / " << chain[i + 1];
    EXPECT_LT(*low, *high) << chain[i] << " < " << chain[i + 1];
    EXPECT_GT(*high, *low) << chain[i + 1] << " > " << chain[i];
    // Both operators and equality are checked, so < and > agree and no pair in the chain counts as
    // equal.
    EXPECT_FALSE(*low == *high);
  }
}

TEST(VersionOrder, EqualOnlyWhenEverythingIsEqual) {
  // Only the v and the whitespace fall away: the text of the build metadata (+1 against +01) and
  // its mere presence (+0 against none) both make versions unequal.
  EXPECT_EQ(*parse_version("v1.2.3-rc.1+b.7"), *parse_version(" 1.2.3-rc.1+b.7 "));
  EXPECT_NE(*parse_version("1.2.3+1"), *parse_version("1.2.3+01"));
  EXPECT_NE(*parse_version("1.2.3"), *parse_version("1.2.3+0"));
  // Long numeric pre-release identifiers compare by value, not as 64-bit numbers.
  EXPECT_LT(*parse_version("1.0.0-99999999999999999999"),
            *parse_version("1.0.0-100000000000000000000"));
}

}  // namespace
}  // namespace velto::updater
