// The video collector: one Gpu per video controller that WMI knows, from PowerShell.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "collectors/model.h"

namespace velto::collectors {

inline constexpr const char* kVideoControllerScript =
    "Get-CimInstance Win32_VideoController | Select-Object "
    "Name,PNPDeviceID,DriverVersion,AdapterRAM,VideoProcessor,Status | ConvertTo-Json -Compress";

// Thread body of the collection run (the run logs the start line before calling it).
VideoInfo collect_video();

// Nothing when the item is not an object or has no text "Name".
std::optional<Gpu> parse_video_controller(const nlohmann::json& item);

// The section from the runner's result: nothing gives no GPUs, unreadable output a warning.
VideoInfo video_from(const std::optional<std::string>& output);

}  // namespace velto::collectors
