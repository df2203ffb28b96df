// Vendor and device numbers out of a Plug and Play id ("PCI\VEN_10DE&DEV_1C82&...").
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace velto::collectors {

// {vendor id, device id}: at most four characters after the first "VEN_" / "DEV_" of the
// upper-cased id, lower-cased; "" when the marker is absent.
std::pair<std::string, std::string> parse_pci_ids(std::string_view id);

}  // namespace velto::collectors
