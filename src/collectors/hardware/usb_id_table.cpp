// Lookup in the generated USB ID table.
#include "collectors/hardware/usb_id_table.h"

#include <algorithm>

namespace velto::collectors {

std::optional<std::string_view> usb_product_name(std::uint16_t vendor_id,
                                                 std::uint16_t product_id) {
  // Vendor 0x046D and product 0xC52B give the key 0x046DC52B, which sorts in the same order as the
  // table keys.
  const std::uint32_t key = (std::uint32_t{vendor_id} << 16) | product_id;
  const auto* end = usb_ids::kEntries + usb_ids::kEntryCount;
  const auto* hit =
      std::lower_bound(usb_ids::kEntries, end, key,
                       [](const usb_ids::Entry& e, std::uint32_t k) { return e.key < k; });
  // lower_bound finds the first entry that is not below the key, so an exact-match check is still
  // needed.
  if (hit == end || hit->key != key) return std::nullopt;
  // The name runs from its offset up to the next NUL in kNames.
  return std::string_view(usb_ids::kNames + hit->name_offset);
}

}  // namespace velto::collectors
