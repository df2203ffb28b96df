// The hardware collector: fills the report's "hardware" section from the Plug and Play
// listings, the USB enumeration and the processor, memory and volume probes.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "collectors/model.h"

namespace velto::collectors {

inline constexpr const char* kPnpDeviceScript =
    "Get-PnpDevice -Class Display,System,Net,Media | Select-Object "
    "InstanceId,FriendlyName,Manufacturer,Status,Class | ConvertTo-Json -Compress";
inline constexpr const char* kPnpEntityScript =
    "Get-CimInstance Win32_PnPEntity | Where-Object { $_.PNPDeviceID -like 'PCI*' } | "
    "Select-Object DeviceID,Name,Manufacturer,Status | ConvertTo-Json -Compress";

// Thread body of the collection run (the run logs the start line before calling it).
HardwareInfo collect_hardware();

// PCI devices, USB devices, processor, memory, disks, one after the other.
HardwareInfo read_hardware();

// The fallback listing: every PCI entity; empty when it cannot be run or read.
std::vector<PciDevice> read_pnp_entities();

std::optional<PciDevice> parse_pnp_device(const nlohmann::json& item);
std::optional<PciDevice> parse_pnp_entity(const nlohmann::json& item);

// The PCI list from the PnP listing's runner result; `fallback` supplies the entity
// listing when that result is missing or unreadable (the latter with a warning).
std::vector<PciDevice> pci_devices_from(const std::optional<std::string>& pnp_output,
                                        const std::function<std::vector<PciDevice>()>& fallback);

// The entity listing's runner result as devices.
std::vector<PciDevice> pnp_entities_from(const std::optional<std::string>& output);

}  // namespace velto::collectors
