// The compact writer's escaping and double format.
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Starts from an empty buffer, so the result is exactly the quoted, escaped text that
// append_string adds.
std::string escaped(std::string_view text) {
  std::string out;
  velto::json::append_string(out, text);
  return out;
}

// Starts from an empty buffer, so the result is exactly what append_double writes for one value.
std::string formatted(double value) {
  std::string out;
  velto::json::append_double(out, value);
  return out;
}

TEST(JsonWriter, EscapesOnlyWhatMustBeEscaped) {
  const struct {
    std::string_view text;
    std::string_view json;
  } cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\Windows\\System32", R"("C:\\Windows\\System32")"},
      {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
      {std::string_view("\x1b[0m\x01\x1f", 6), R"("\u001b[0m\u0001\u001f")"},
      {std::string_view("nul\0end", 7), R"("nul\u0000end")"},
      {"/slash/ stays", R"("/slash/ stays")"},
      {"Größe – 東京 \xF0\x9F\x98\x80", "\"Größe – 東京 \xF0\x9F\x98\x80\""},
      {"\x7f", "\"\x7f\""},
      // Each maximal invalid subsequence becomes one U+FFFD; the valid text around it stays.
      {"Caf\xE9!", "\"Caf\xEF\xBF\xBD!\""},
      {"\xFF\xFE", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\""},
      {"\xED\xA0\x80 surrogate", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD surrogate\""},
      {"\xC0\xAF\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\\\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(escaped(c.text), c.json) << c.text;
}

TEST(JsonWriter, FormatsDoublesWithShortestDigitsAndFixedLayout) {
  const struct {
    double value;
    std::string_view json;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {512.0, "512.0"},
      {12.0, "12.0"},
      {1024.0, "1024.0"},
      {0.05, "0.05"},
      {237.46, "237.46"},
      {-237.46, "-237.46"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e16, "1e+16"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {1.25e15, "1250000000000000.0"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e17, "1.5e+17"},
      {-2.5e-9, "-2.5e-9"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  // Finite values use the shortest digits that read back to the same double, and integral values
  // keep ".0". Plain notation runs from 0.00001 up to 1e15, with exponents past that on either
  // side: positive ones carry a sign and no exponent has leading zeros. NaN and both infinities
  // become null, since JSON has no such numbers.
  for (const auto& c : cases) EXPECT_EQ(formatted(c.value), c.json) << c.json;
}

TEST(JsonWriter, WritesTreesCompactlyInTheirOwnMemberOrder) {
  // ordered_json keeps insertion order, so "type" is written before "data".
  nlohmann::ordered_json ordered = {{"type", "status"}, {"data", {1, -2, 2.5, nullptr, true}}};
  EXPECT_EQ(velto::json::write(ordered), R"({"type":"status","data":[1,-2,2.5,null,true]})");

  // nlohmann::json keeps object keys sorted, so the output has alpha before zeta and a before b;
  // 0.0 still prints as 0.0 and unsigned 1 as 1.
  nlohmann::json sorted = {{"zeta", 1u}, {"alpha", {{"b", "x"}, {"a", 0.0}}}};
  EXPECT_EQ(velto::json::write(sorted), R"({"alpha":{"a":0.0,"b":"x"},"zeta":1})");
}

}  // namespace
