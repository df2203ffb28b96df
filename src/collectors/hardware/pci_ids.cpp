// Plug and Play ids: the marker search runs on the upper-cased id, so "ven_" matches too.
#include "collectors/hardware/pci_ids.h"

#include "collectors/hardware/text.h"

namespace velto::collectors {
namespace {

std::string after_marker(const std::string& upper, std::string_view marker) {
  const auto at = upper.find(marker);
  if (at == std::string::npos) return "";
  return to_lower_full(take_chars(std::string_view(upper).substr(at + marker.size()), 4));
}

}  // namespace

std::pair<std::string, std::string> parse_pci_ids(std::string_view id) {
  const std::string upper = to_upper_full(id);
  return {after_marker(upper, "VEN_"), after_marker(upper, "DEV_")};
}

}  // namespace velto::collectors
