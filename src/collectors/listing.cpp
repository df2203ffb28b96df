// Reading a PowerShell listing into its items.
#include "collectors/listing.h"

namespace velto::collectors {

std::optional<nlohmann::json> listing_items(const std::string& output) {
  auto value = nlohmann::json::parse(output, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  if (value.is_array()) return value;
  return nlohmann::json::array({std::move(value)});
}

}  // namespace velto::collectors
