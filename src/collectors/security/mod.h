// The security collector: fills the report's "security" section (NinjaOne RMM and Duo Desktop).
#pragma once

#include <optional>
#include <string>

#include "collectors/model.h"
#include "runtime/runtime.h"

namespace velto::collectors {

// Thread body of the collection run (the run logs the start line before calling it).
SecurityInfo collect_security();

}  // namespace velto::collectors

namespace velto::collectors::security {

// probe_ninjaone then probe_duo_desktop; no suspension point.
runtime::Task<SecurityInfo> collect_security_async();

AgentStatus probe_ninjaone();
AgentStatus probe_duo_desktop();

// The service's state in lower case ("running", "stopped"); nothing when it is not found.
std::optional<std::string> service_status(const std::string& name);

// True when some process's executable name contains the needle (case-sensitive).
bool process_running(const std::string& needle);

}  // namespace velto::collectors::security
