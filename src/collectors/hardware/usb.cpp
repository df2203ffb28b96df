// The report's USB list from the enumerated devices; names fall back to the USB ID list.
#include "collectors/hardware/usb.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "collectors/hardware/usb_id_table.h"

namespace velto::collectors {
namespace {

// 0x046D gives "046d". A missing id gives "".
std::string hex4(const std::optional<std::uint16_t>& id) {
  return id ? fmt::format("{:04x}", *id) : std::string();
}

std::string device_name(const RawUsbDevice& device) {
  // A non-empty name reported by the device wins. The table lookup needs both ids, and without
  // them the result is "".
  if (device.reported_name && !device.reported_name->empty()) return *device.reported_name;
  if (device.vendor_id && device.product_id) {
    if (auto name = usb_product_name(*device.vendor_id, *device.product_id)) {
      return std::string(*name);
    }
  }
  return "";
}

}  // namespace

std::optional<UsbDevice> map_usb_device(const RawUsbDevice& device, std::uint32_t bus_number) {
  const auto& path = device.port_path;
  // Root hubs have an empty port path, or one that is exactly {0}, and are left out of the report.
  if (path.empty() || (path.size() == 1 && path[0] == 0)) return std::nullopt;
  // Bus 1 and address 5 become "001" and "005".
  return UsbDevice{fmt::format("{:03}", bus_number), fmt::format("{:03}", device.address),
                   hex4(device.vendor_id), hex4(device.product_id), device_name(device)};
}

std::vector<UsbDevice> usb_devices_from(const std::vector<RawUsbDevice>& enumerated) {
  std::map<std::string, std::uint32_t> bus_numbers;
  std::vector<std::pair<std::uint32_t, const RawUsbDevice*>> numbered;
  numbered.reserve(enumerated.size());
  for (const auto& device : enumerated) {
    // The size is read before the insertion, so a new key gets the next number and a key seen
    // before keeps its own. For example, keys A, B, A get 0, 1, 0.
    const auto [it, added] =
        bus_numbers.emplace(device.bus_key, static_cast<std::uint32_t>(bus_numbers.size()));
    numbered.emplace_back(it->second, &device);
  }
  // The sort is stable, so devices on the same bus keep the enumerator's order.
  std::stable_sort(numbered.begin(), numbered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<UsbDevice> out;
  for (const auto& [bus, device] : numbered) {
    if (auto mapped = map_usb_device(*device, bus)) out.push_back(std::move(*mapped));
  }
  return out;
}

}  // namespace velto::collectors

namespace velto::collectors {
namespace {

// Only ASCII letters are upper-cased, so "vid_" matches as well.
std::optional<std::uint16_t> hex_after(std::string_view id, std::string_view marker) {
  std::string upper(id);
  for (auto& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const auto at = upper.find(marker);
  // Exactly four characters must follow the marker. Any further digits are ignored.
  if (at == std::string::npos || at + marker.size() + 4 > upper.size()) return std::nullopt;
  std::uint16_t value = 0;
  for (char c : std::string_view(upper).substr(at + marker.size(), 4)) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // "046D" gives ((0*16 + 4)*16 + 6)*16 + 13 = 0x046D = 1133.
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return value;
}

}  // namespace

std::pair<std::optional<std::uint16_t>, std::optional<std::uint16_t>> parse_usb_instance_ids(
    std::string_view instance_id) {
  return {hex_after(instance_id, "VID_"), hex_after(instance_id, "PID_")};
}

}  // namespace velto::collectors
