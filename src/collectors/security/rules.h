// The security collector's decisions as pure functions over the probes' answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::collectors::security {

inline constexpr const char* kNinjaOneName = "NinjaOne RMM Agent";
inline constexpr const char* kDuoDesktopName = "Duo Desktop";

// "(Get-Service '{}' -ErrorAction SilentlyContinue).Status" with the service name.
std::string service_script(std::string_view service);

// PowerShell's answer to the state: trimmed and lower-cased; nothing for no or blank output.
std::optional<std::string> service_state_from_output(const std::optional<std::string>& output);

// "ninjarmm-cli --version": the trimmed output, kept even when empty; nothing when it failed.
std::optional<std::string> version_from_output(const std::optional<std::string>& output);

}  // namespace velto::collectors::security
