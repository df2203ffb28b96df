// The debug form of texts in log lines, as the start line lists the arguments.
#include "log/debug_text.h"

#include <gtest/gtest.h>

namespace velto::log {
namespace {

TEST(DebugList, QuotesAndEscapesEachArgument) {
  EXPECT_EQ(debug_list({"/opt/velto/velto-diagnostic"}), R"(["/opt/velto/velto-diagnostic"])");
  EXPECT_EQ(debug_list({"a", "say \"hi\"", "C:\\dir\\", ""}),
            R"(["a", "say \"hi\"", "C:\\dir\\", ""])");
  EXPECT_EQ(debug_list({"line\nbreak\ttab\x01"}), R"(["line\nbreak\ttab\u{1}"])");
  EXPECT_EQ(debug_list({}), "[]");
  EXPECT_EQ(debug_list({"grüße"}), "[\"grüße\"]");
}

TEST(DebugQuote, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(debug_quote("going away"), R"("going away")");
  EXPECT_EQ(debug_quote("a\"b\\c\r\n"), R"("a\"b\\c\r\n")");
  EXPECT_EQ(debug_quote(std::string_view("nul\0\x7f", 5)), R"("nul\0\u{7f}")");
}

}  // namespace
}  // namespace velto::log
