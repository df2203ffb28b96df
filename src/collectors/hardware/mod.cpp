// The hardware section: the Plug and Play listings here, the rest from the probes.
#include "collectors/hardware/mod.h"

#include "collectors/hardware/cpu.h"
#include "collectors/hardware/disks.h"
#include "collectors/hardware/memory.h"
#include "collectors/hardware/pci_ids.h"
#include "collectors/hardware/probes.h"
#include "collectors/hardware/usb.h"
#include "collectors/listing.h"
#include "log/log.h"
#include "platform/process.h"

namespace velto::collectors {
namespace {

// The logger target under which this file's warnings are written.
constexpr const char* kLogTarget = "velto_diagnostic_lib::collectors::hardware::windows";

// Gives nothing both when the key is absent and when its value is not a JSON string, for example a
// null or a number. Callers then choose their own default with value_or.
std::optional<std::string> text_of(const nlohmann::json& item, const char* key) {
  const auto it = item.find(key);
  if (it == item.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// -NoProfile keeps the user's PowerShell profile scripts out of the run, so only the script's own
// output comes back. The runner's result is returned unchanged.
std::optional<std::string> run_powershell(const char* script) {
  return platform::run_command("powershell", {"-NoProfile", "-Command", script});
}

// Items that the parser rejects are dropped without notice. The devices that remain keep the order
// of the listing.
template <typename Parse>
std::vector<PciDevice> devices_of(const nlohmann::json& items, Parse parse) {
  std::vector<PciDevice> out;
  for (const auto& item : items) {
    if (auto device = parse(item)) out.push_back(std::move(*device));
  }
  return out;
}

// The ids are parsed from `slot` before it is moved into the device. A missing Manufacturer gives
// an empty vendor, and a missing name gives "Unknown". For example, slot
// "PCI\VEN_10DE&DEV_1C82&..." gives vendor_id "10de" and device_id "1c82".
PciDevice device_from(const nlohmann::json& item, std::string slot, const char* name_key) {
  PciDevice device;
  auto [vendor_id, device_id] = parse_pci_ids(slot);
  device.slot = std::move(slot);
  device.vendor = text_of(item, "Manufacturer").value_or("");
  device.device = text_of(item, name_key).value_or("Unknown");
  device.vendor_id = std::move(vendor_id);
  device.device_id = std::move(device_id);
  return device;
}

}  // namespace

std::optional<PciDevice> parse_pnp_device(const nlohmann::json& item) {
  if (!item.is_object()) return std::nullopt;
  auto slot = text_of(item, "InstanceId");
  if (!slot) return std::nullopt;
  // Status goes into `driver` as it stands, and stays empty when it is absent. A missing Class
  // becomes "".
  PciDevice device = device_from(item, std::move(*slot), "FriendlyName");
  device.class_name = text_of(item, "Class").value_or("");
  device.driver = text_of(item, "Status");
  return device;
}

std::optional<PciDevice> parse_pnp_entity(const nlohmann::json& item) {
  if (!item.is_object()) return std::nullopt;
  auto slot = text_of(item, "DeviceID");
  if (!slot) return std::nullopt;
  // Entity items carry no class, so class_name and driver keep their defaults.
  return device_from(item, std::move(*slot), "Name");
}

std::vector<PciDevice> pci_devices_from(const std::optional<std::string>& pnp_output,
                                        const std::function<std::vector<PciDevice>()>& fallback) {
  // When there is no runner result, the fallback runs without a warning. Only output that fails to
  // parse is logged.
  if (!pnp_output) return fallback();
  const auto items = listing_items(*pnp_output);
  if (!items) {
    log::get(kLogTarget).warn("hardware/windows: failed to parse PnP JSON");
    return fallback();
  }
  // Output that parses but yields no usable devices gives an empty list, and the fallback is not
  // tried.
  return devices_of(*items, parse_pnp_device);
}

std::vector<PciDevice> pnp_entities_from(const std::optional<std::string>& output) {
  // A missing result and an unparsable one both give an empty list, without logging.
  if (!output) return {};
  const auto items = listing_items(*output);
  if (!items) return {};
  return devices_of(*items, parse_pnp_entity);
}

std::vector<PciDevice> read_pnp_entities() {
  return pnp_entities_from(run_powershell(kPnpEntityScript));
}

HardwareInfo read_hardware() {
  HardwareInfo info;
  // The PnP listing runs first. Its fallback starts a second PowerShell run only when the first
  // result is missing or cannot be parsed.
  info.pci_devices = pci_devices_from(run_powershell(kPnpDeviceScript), read_pnp_entities);

  auto usb = probe::usb_devices();
  // When the enumeration fails, usb_devices keeps its HardwareInfo default.
  if (usb) info.usb_devices = usb_devices_from(*usb);

  // The thread count is read once and passed both to the clock probe, which sizes its buffer from
  // it, and to make_cpu.
  const std::uint64_t threads = probe::logical_processors();
  info.cpu = make_cpu(threads, probe::cpu_brand_bytes(), probe::first_processor_mhz(threads),
                      probe::physical_cores());

  info.memory = make_memory(probe::physical_memory(), probe::swap());
  info.disks = disks_from(probe::volumes());
  return info;
}

HardwareInfo collect_hardware() { return read_hardware(); }

}  // namespace velto::collectors
