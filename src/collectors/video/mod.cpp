// Video controllers from Win32_VideoController's JSON listing.
#include "collectors/video/mod.h"

#include <fmt/format.h>

#include "collectors/hardware/pci_ids.h"
#include "collectors/listing.h"
#include "log/log.h"
#include "platform/process.h"

namespace velto::collectors {
namespace {

constexpr const char* kLogTarget = "velto_diagnostic_lib::collectors::video::windows";

// Only string values count; a number or null under the key reads as absent.
std::optional<std::string> text_of(const nlohmann::json& item, const char* key) {
  const auto it = item.find(key);
  if (it == item.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A non-negative JSON integer; fractions, exponents and negatives do not count.
std::optional<std::uint64_t> unsigned_of(const nlohmann::json& item, const char* key) {
  const auto it = item.find(key);
  if (it == item.end()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  // Signed integers are accepted only when non-negative, so -1 gives nothing rather than a huge
  // unsigned value.
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(it->get<std::int64_t>());
  }
  return std::nullopt;
}

}  // namespace

std::optional<Gpu> parse_video_controller(const nlohmann::json& item) {
  if (!item.is_object()) return std::nullopt;
  auto name = text_of(item, "Name");
  if (!name) return std::nullopt;
  Gpu gpu;
  gpu.name = std::move(*name);
  // A missing PNPDeviceID becomes empty text, which parse_pci_ids then receives unchanged.
  gpu.pci_slot = text_of(item, "PNPDeviceID").value_or("");
  auto [vendor_id, device_id] = parse_pci_ids(gpu.pci_slot);
  gpu.vendor_id = std::move(vendor_id);
  gpu.device_id = std::move(device_id);
  gpu.driver = text_of(item, "DriverVersion");
  // driver_info gets the driver line first, then the VRAM line, each only when its value is
  // present.
  if (gpu.driver) gpu.driver_info.push_back("Driver: " + *gpu.driver);
  if (auto ram = unsigned_of(item, "AdapterRAM")) {
    // Bytes shifted right by 20 give whole mebibytes: 4,294,967,296 gives "VRAM: 4096 MB", and
    // anything under 1,048,576 gives 0.
    gpu.driver_info.push_back(fmt::format("VRAM: {} MB", *ram >> 20));
  }
  return gpu;
}

VideoInfo video_from(const std::optional<std::string>& output) {
  VideoInfo info;
  // A failed command returns no GPUs without a warning; only unparseable output is logged.
  if (!output) return info;
  const auto items = listing_items(*output);
  if (!items) {
    log::get(kLogTarget).warn("video/windows: failed to parse WMI JSON");
    return info;
  }
  for (const auto& item : *items) {
    // Items that are not objects or lack a text Name are skipped.
    if (auto gpu = parse_video_controller(item)) info.gpus.push_back(std::move(*gpu));
  }
  return info;
}

VideoInfo collect_video() {
  return video_from(
      platform::run_command("powershell", {"-NoProfile", "-Command", kVideoControllerScript}));
}

}  // namespace velto::collectors
