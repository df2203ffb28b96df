// The services collector: every Windows service that Get-Service lists, with its state.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "collectors/model.h"

namespace velto::collectors {

inline constexpr const char* kGetServiceScript =
    "Get-Service | Select-Object Name,DisplayName,Status | ConvertTo-Json -Compress";

// The service controller states that Get-Service reports, by number; others are "unknown".
inline constexpr std::array<std::pair<std::uint64_t, std::string_view>, 7> SERVICE_STATUS_NAMES{{
    {1, "stopped"},
    {2, "start_pending"},
    {3, "stop_pending"},
    {4, "running"},
    {5, "continue_pending"},
    {6, "pause_pending"},
    {7, "paused"},
}};

// Thread body of the collection run (the run logs the start line before calling it).
ServicesInfo collect_services();

// The state name of a "Status" value: only the integers 1 to 7 have names.
std::string service_status_name(const nlohmann::json* status);

// Every item gives a unit, whatever it holds.
ServiceUnit parse_service(const nlohmann::json& item);

// The section from the runner's result, with the two warnings.
ServicesInfo services_from(const std::optional<std::string>& output);

}  // namespace velto::collectors
