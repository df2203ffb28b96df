// Windows services from Get-Service's JSON listing.
#include "collectors/services/mod.h"

#include "collectors/listing.h"

#include "log/log.h"
#include "platform/process.h"

namespace velto::collectors {
namespace {

// Logger target shared by both warnings that services_from writes.
constexpr const char* kLogTarget = "velto_diagnostic_lib::collectors::services::windows";

// Yields the string under key, or an empty string when the item is not an object, lacks the key or
// holds a non-string there, so a malformed item still gives a unit with blank fields.
std::string text_or_empty(const nlohmann::json& item, const char* key) {
  if (!item.is_object()) return "";
  const auto it = item.find(key);
  return it != item.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

// Signed and unsigned JSON integers both count; a negative value matches no entry, and a null
// pointer, a string or a fraction falls through to "unknown". E.g. 4 gives "running", 8 gives
// "unknown".
std::string service_status_name(const nlohmann::json* status) {
  if (status != nullptr && (status->is_number_unsigned() || status->is_number_integer())) {
    const auto value = status->get<std::int64_t>();
    for (const auto& [number, name] : SERVICE_STATUS_NAMES) {
      if (value >= 0 && static_cast<std::uint64_t>(value) == number) return std::string(name);
    }
  }
  return "unknown";
}

ServiceUnit parse_service(const nlohmann::json& item) {
  const nlohmann::json* status = nullptr;
  if (item.is_object()) {
    const auto it = item.find("Status");
    if (it != item.end()) status = &*it;
  }
  return ServiceUnit{text_or_empty(item, "Name"), service_status_name(status),
                     text_or_empty(item, "DisplayName"), "system"};
}

// A missing output or unparseable JSON returns the empty section after its warning. running_count
// counts units whose mapped state is "running", and total_count is set after the loop, so it
// equals the number of listed items.
ServicesInfo services_from(const std::optional<std::string>& output) {
  ServicesInfo info;
  if (!output) {
    log::get(kLogTarget).warn("services/windows: failed to run Get-Service");
    return info;
  }
  const auto items = listing_items(*output);
  if (!items) {
    log::get(kLogTarget).warn("services/windows: failed to parse JSON");
    return info;
  }
  for (const auto& item : *items) {
    info.units.push_back(parse_service(item));
    if (info.units.back().status == "running") ++info.running_count;
  }
  info.total_count = info.units.size();
  return info;
}

ServicesInfo collect_services() {
  return services_from(
      platform::run_command("powershell", {"-NoProfile", "-Command", kGetServiceScript}));
}

}  // namespace velto::collectors
