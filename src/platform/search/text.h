// Text helpers for console-program output: trimming and line splitting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

// Trims Unicode white space at both ends (ASCII white space and the common wide spaces).
std::string_view trim(std::string_view text);

// Splits at line feeds, trims each line and drops blank ones.
std::vector<std::string> nonempty_lines(std::string_view text);

}  // namespace velto::platform

namespace velto::platform {

// Unicode lower-casing of UTF-8 text (the platform's case tables).
std::string to_lower(std::string_view text);

}  // namespace velto::platform
