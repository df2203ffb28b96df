// Text helpers of the device probes: UTF-8 checks, character counting, UTF-16 conversion
// and full Unicode case mapping (a device id may in principle hold any character).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velto::collectors {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// At most the first n characters (Unicode scalar values) of a UTF-8 text.
std::string take_chars(std::string_view text, std::size_t n);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

// Full Unicode case mapping, special casing included ("ß" upper-cases to "SS").
// Invalid UTF-8 sequences are passed through byte by byte.
std::string to_upper_full(std::string_view text);
std::string to_lower_full(std::string_view text);

}  // namespace velto::collectors
