// PowerShell listings as JSON: ConvertTo-Json writes an array of items, or a lone object when
// there is only one.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace velto::collectors {

// One JSON value, white space around it allowed; an array gives its items, anything else is
// the one item. Nothing when the text is not JSON.
std::optional<nlohmann::json> listing_items(const std::string& output);

}  // namespace velto::collectors
