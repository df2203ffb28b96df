// The process-wide leveled logger: one spdlog logger per target (module path),
// levels from the VELTO_LOG directive filter, colour from VELTO_LOG_STYLE.
#pragma once

#include <spdlog/spdlog.h>

#include <string_view>

namespace velto::log {

// Reads VELTO_LOG and VELTO_LOG_STYLE once and installs the configuration.
// Loggers fetched before this call are reconfigured.
void init_from_env();

// The logger of a target such as "velto_diagnostic_lib::collectors", created on first
// use. Calls above its level cost no formatting (spdlog checks the level first).
spdlog::logger& get(std::string_view target);

}  // namespace velto::log
