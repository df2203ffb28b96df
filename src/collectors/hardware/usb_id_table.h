// The built-in copy of the public USB ID list: product names by vendor and product id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velto::collectors {

namespace usb_ids {
// Generated at build time from usb.ids: entries sorted by key (vendor << 16 | product),
// each naming the offset of its NUL-terminated name in kNames.
struct Entry {
  std::uint32_t key;
  std::uint32_t name_offset;
};
extern const char kNames[];
extern const Entry kEntries[];
extern const std::size_t kEntryCount;
}  // namespace usb_ids

// The list's product name for the pair, if the list knows it.
std::optional<std::string_view> usb_product_name(std::uint16_t vendor_id, std::uint16_t product_id);

}  // namespace velto::collectors
