// Character counting, case mapping and Plug and Play id parsing.
#include <gtest/gtest.h>

#include "collectors/hardware/pci_ids.h"
#include "collectors/hardware/text.h"

namespace velto::collectors {
namespace {

// The limit counts UTF-8 characters, not bytes. The four characters ä, ö, € and the emoji take
// 2+2+3+4 = 11 bytes, and all of them are kept before "xyz" is cut. Input shorter than the limit
// comes back whole.
TEST(TakeChars, CountsCharactersNotBytes) {
  EXPECT_EQ(take_chars("10de&dev", 4), "10de");
  EXPECT_EQ(take_chars("12", 4), "12");
  EXPECT_EQ(take_chars("", 4), "");
  EXPECT_EQ(take_chars("\xC3\xA4\xC3\xB6\xE2\x82\xAC\xF0\x9F\x98\x80xyz", 4),
            "\xC3\xA4\xC3\xB6\xE2\x82\xAC\xF0\x9F\x98\x80");
}

// Full mappings may change the length: ß upper-cases to "SS" and İ lower-cases to "i" plus a
// combining dot. Bytes that are not valid UTF-8, like 0xFF, are copied through unchanged.
TEST(CaseMapping, UsesFullUnicodeMappings) {
  EXPECT_EQ(to_upper_full("pci\\ven_8086"), "PCI\\VEN_8086");
  EXPECT_EQ(to_upper_full("stra\xC3\x9F"
                          "e"),
            "STRASSE");                                                // ß -> SS
  EXPECT_EQ(to_upper_full("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");  // été
  EXPECT_EQ(to_lower_full("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(to_lower_full("\xC4\xB0"), "i\xCC\x87");  // İ lower-cases to two characters
  EXPECT_EQ(to_upper_full("ok\xFFok"), "OK\xFFOK");   // stray bytes pass through
}

// A high and low surrogate pair becomes one 4-byte sequence. An unpaired surrogate, in the middle
// or at the end, becomes U+FFFD (EF BF BD), and the text after it still converts.
TEST(Utf16, ConvertsPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(utf16_to_utf8(u"C:\\"), "C:\\");
  EXPECT_EQ(utf16_to_utf8(u"Daten \u00e4\U0001F600"), "Daten \xC3\xA4\xF0\x9F\x98\x80");
  const char16_t lone_high[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(utf16_to_utf8(lone_high),
            "a\xEF\xBF\xBD"
            "b");
  const char16_t lone_low_at_end[] = {u'a', 0xDC00, 0};
  EXPECT_EQ(utf16_to_utf8(lone_low_at_end), "a\xEF\xBF\xBD");
}

// Each rejected form is structurally well-shaped bytes that the validator must still refuse.
TEST(Utf8, RejectsOverlongSurrogateAndTruncatedForms) {
  EXPECT_TRUE(is_valid_utf8("Intel(R) Core(TM) i7 \xE2\x84\xA2"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong "/"
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xE2\x84"));          // cut short
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

// Upper-casing happens before the markers are matched, so "ven_" works, and the result is
// lower-cased again. The two markers may come in either order, their values need not be hex, and a
// missing marker gives an empty id. The last case upper-cases ß to SS before cutting, so it yields
// "ss1".
TEST(ParsePciIds, TakesUpToFourCharactersAfterEachMarker) {
  struct Case {
    const char* id;
    const char* vendor;
    const char* device;
  };
  const Case cases[] = {
      {"PCI\\VEN_10DE&DEV_1C82&SUBSYS_85AE1043&REV_A1", "10de", "1c82"},
      {"PCI\\ven_10de&dev_1c82&SUBSYS_", "10de", "1c82"},
      {"pci\\ven_8086&dev_3e92", "8086", "3e92"},
      {"PCI\\VEN_8086", "8086", ""},
      {"PCI\\VEN_1234", "1234", ""},
      {"ACPI\\ven_12", "12", ""},
      {"ROOT\\BasicDisplay\\0000", "", ""},
      {"", "", ""},
      {"PCI\\DEV_ABCD&VEN_XYZW", "xyzw", "abcd"},  // taken as they are, hex or not
      {"PCI\\VEN_\xC3\x9F"
       "1",
       "ss1", ""},  // ß upper-cases to SS before the cut
  };
  for (const auto& c : cases) {
    const auto [vendor, device] = parse_pci_ids(c.id);
    EXPECT_EQ(vendor, c.vendor) << c.id;
    EXPECT_EQ(device, c.device) << c.id;
  }
}

}  // namespace
}  // namespace velto::collectors
