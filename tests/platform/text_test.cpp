// Lossy UTF-8 repair and UTF-16 decoding.
#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

using velto::platform::utf16_to_utf8_lossy;
using velto::platform::utf16_to_utf8_strict;
using velto::platform::utf8_lossy;

// Valid input passes through unchanged. Each maximal ill-formed subpart becomes a single U+FFFD: a
// truncated lead with its continuation, such as E2 82, is one error even when "A" follows it.
// Bytes that cannot begin a longer valid sequence, as in the surrogate and overlong cases, cost
// one replacement each.
TEST(Text, InvalidUtf8BecomesOneReplacementPerMaximalSubpart) {
  const struct {
    std::string_view bytes;
    std::string_view text;
  } cases[] = {
      {"ok\r\nline\r\n", "ok\r\nline\r\n"},
      {"caf\xC3\xA9", "café"},
      {"a\xFF"
       "b",
       "a\uFFFD"
       "b"},
      {"\xC3", "\uFFFD"},
      {"\xE2\x82", "\uFFFD"},  // truncated three-byte sequence: one error
      {"\xE2\x82"
       "A",
       "\uFFFD"
       "A"},
      {"\xF0\x9F\x98", "\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate is three errors
      {"\xC0\xAF", "\uFFFD\uFFFD"},            // overlong form
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text);
}

// next_utf8 decodes one scalar value at i and moves i past what it read. On an error it returns
// nullopt but still moves i past the maximal subpart: two bytes for E2 82 before "A", one byte for
// the overlong C0. Either way the caller can resume at i.
TEST(Text, Utf8ScalarValuesAndValidity) {
  const struct {
    std::string_view bytes;
    std::optional<char32_t> value;
    std::size_t consumed;
  } cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", U'\u00E9', 2},
      {"\xE2\x82\xAC!", U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xE2\x82"
       "A",
       std::nullopt, 2},
      {"\xC0\xAF", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    std::size_t i = 0;
    EXPECT_EQ(velto::platform::next_utf8(c.bytes, i), c.value) << c.bytes;
    EXPECT_EQ(i, c.consumed) << c.bytes;
  }
  EXPECT_TRUE(velto::platform::is_valid_utf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(velto::platform::is_valid_utf8("caf\xC3"));
  EXPECT_FALSE(velto::platform::is_valid_utf8("\xED\xA0\x80"));
}

// The lossy decoder turns a lone surrogate into U+FFFD and carries on, while the strict decoder
// rejects the whole string. A surrogate pair such as U+1F600 passes through both directions
// unchanged.
TEST(Text, Utf16Decoding) {
  EXPECT_EQ(utf16_to_utf8_lossy(u"Grüße \U0001F600"), "Grüße \U0001F600");
  const std::u16string lone = {u'a', static_cast<char16_t>(0xD800), u'b'};
  EXPECT_EQ(utf16_to_utf8_lossy(lone),
            "a\uFFFD"
            "b");
  EXPECT_EQ(utf16_to_utf8_strict(lone), std::nullopt);
  EXPECT_EQ(utf16_to_utf8_strict(u"host-01"), "host-01");
  EXPECT_EQ(velto::platform::utf8_to_utf16("Grüße \U0001F600"), u"Grüße \U0001F600");
}

}  // namespace
