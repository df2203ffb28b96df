// Our compact JSON writer: the exact string escaping and double format that every JSON
// text of the program uses (page form, server form, events, server messages).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace velto::json {

// Appends text as a quoted JSON string; each invalid UTF-8 sequence in it becomes U+FFFD.
void append_string(std::string& out, std::string_view text);

// Appends a double: shortest round-trip digits, "0.0"/"512.0", plain notation for decimal
// exponents -5..15, otherwise "1e+16"/"1.5e-7"; NaN and infinities as null.
void append_double(std::string& out, double value);

// Writes a JSON tree compactly, objects in the tree's own member order.
void append_value(std::string& out, const nlohmann::json& value);
void append_value(std::string& out, const nlohmann::ordered_json& value);

std::string write(const nlohmann::json& value);
std::string write(const nlohmann::ordered_json& value);

}  // namespace velto::json
