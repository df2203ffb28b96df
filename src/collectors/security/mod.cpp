// The security collection: both agents probed in turn on the collector's own run time.
#include "collectors/security/mod.h"

#include "collectors/security/rules.h"
#include "collectors/vpn/processes.h"
#include "collectors/vpn/rules.h"
#include "platform/process.h"
#include "platform/search/search.h"

namespace velto::collectors {

// Blocks the calling thread until the task finishes.
SecurityInfo collect_security() { return runtime::block_on(security::collect_security_async()); }

}  // namespace velto::collectors

namespace velto::collectors::security {

runtime::Task<SecurityInfo> collect_security_async() {
  SecurityInfo info;
  info.ninjaone = probe_ninjaone();
  info.duo_desktop = probe_duo_desktop();
  co_return info;
}

AgentStatus probe_ninjaone() {
  const std::string pf = platform::program_files();
  const std::string pf86 = platform::program_files_x86();
  const char sep = platform::path_separator();
  AgentStatus status;
  status.name = kNinjaOneName;
  // Counts as installed when either Program Files folder holds the agent's folder or its CLI is on
  // the PATH.
  status.installed = platform::path_exists(vpn::join_path(pf, {"NinjaRMMAgent"}, sep)) ||
                     platform::path_exists(vpn::join_path(pf86, {"NinjaRMMAgent"}, sep)) ||
                     platform::which("ninjarmm-cli").has_value();
  status.service_state = service_status("NinjaRMMAgent");
  // Running is judged by the service state, or failing that by a process name containing
  // "NinjaRMM"; comparing with "running" works because the state is lower-cased.
  status.running = status.service_state == "running" || process_running("NinjaRMM");
  // Nothing when the CLI cannot be run; otherwise its trimmed output as it stands.
  status.version = version_from_output(platform::run_command("ninjarmm-cli", {"--version"}));
  return status;
}

AgentStatus probe_duo_desktop() {
  const std::string pf = platform::program_files();
  AgentStatus status;
  status.name = kDuoDesktopName;
  status.installed = platform::path_exists(vpn::join_path(pf, {"Duo Security", "Duo Desktop"},
                                                          platform::path_separator())) ||
                     platform::which("duo_desktop_cef").has_value();
  status.service_state = service_status("DuoDesktop");
  // The second service name is tried only when the first gives no state.
  if (!status.service_state) status.service_state = service_status("Duo Desktop");
  status.running = status.service_state == "running" || process_running("duo_desktop");
  return status;
}

std::optional<std::string> service_status(const std::string& name) {
  return service_state_from_output(
      platform::run_command("powershell", {"-NoProfile", "-Command", service_script(name)}));
}

bool process_running(const std::string& needle) {
  // Fetches the process list afresh on every call and stops at the first match.
  for (const auto& name : vpn::list_process_names()) {
    if (name.find(needle) != std::string::npos) return true;
  }
  return false;
}

}  // namespace velto::collectors::security
