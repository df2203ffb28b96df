// USB devices: what the enumerator hands over, and how it becomes the report's list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collectors/model.h"

namespace velto::collectors {

// One device as the platform's enumerator sees it, in the enumerator's order (depth first
// within a bus, each device before the devices below it).
struct RawUsbDevice {
  std::string bus_key;                   // the bus (host controller) the device hangs on
  std::uint32_t address = 0;             // the device's address on its bus
  std::vector<std::uint32_t> port_path;  // hub ports from the root hub down
  std::optional<std::uint16_t> vendor_id;
  std::optional<std::uint16_t> product_id;
  std::optional<std::string> reported_name;  // product text the device gave the bus
};

// Nothing for a root hub (empty port path or the single position 0).
std::optional<UsbDevice> map_usb_device(const RawUsbDevice& device, std::uint32_t bus_number);

// Buses are numbered from 0 in the order the enumeration first meets them; the list walks
// them in ascending number, each in the enumerator's order.
std::vector<UsbDevice> usb_devices_from(const std::vector<RawUsbDevice>& enumerated);

}  // namespace velto::collectors

namespace velto::collectors {

// Vendor and product id out of a USB instance id ("USB\VID_046D&PID_C52B\..."); each
// nothing when its marker or its four hex digits are missing.
std::pair<std::optional<std::uint16_t>, std::optional<std::uint16_t>> parse_usb_instance_ids(
    std::string_view instance_id);

}  // namespace velto::collectors
