// Security agent rules that do not touch the system.
#include "collectors/security/rules.h"

#include <fmt/format.h>

#include "platform/search/text.h"

namespace velto::collectors::security {

// Errors are silenced, so an unknown service prints nothing and ends up as no state.
std::string service_script(std::string_view service) {
  return fmt::format("(Get-Service '{}' -ErrorAction SilentlyContinue).Status", service);
}

std::optional<std::string> service_state_from_output(const std::optional<std::string>& output) {
  if (!output) return std::nullopt;
  auto text = platform::trim(*output);
  // Output that is empty after trimming, as for an unknown service, means no state.
  if (text.empty()) return std::nullopt;
  return platform::to_lower(text);
}

std::optional<std::string> version_from_output(const std::optional<std::string>& output) {
  if (!output) return std::nullopt;
  // Unlike the service state, an empty trimmed output stays as an empty version string.
  return std::string(platform::trim(*output));
}

}  // namespace velto::collectors::security
