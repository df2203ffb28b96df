// The debug form of texts in log lines: "a\"b\n" for a text, ["x", "y"] for a list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velto::log {

// Text in double quotes with quotes, backslashes and control characters escaped.
std::string debug_quote(std::string_view text);

// Texts in square brackets, each in its debug form, separated by ", ".
std::string debug_list(const std::vector<std::string>& items);

}  // namespace velto::log
