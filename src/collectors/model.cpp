// The default sections that replace the section of a collector that panicked.
#include "collectors/model.h"

namespace velto::collectors {

HardwareInfo default_hardware() {
  HardwareInfo info;
  info.cpu.model = "Unknown";
  return info;
}

NetworkInfo default_network() { return {}; }
VideoInfo default_video() { return {}; }
ServicesInfo default_services() { return {}; }
VpnInfo default_vpn() { return {}; }

SecurityInfo default_security() {
  SecurityInfo info;
  info.ninjaone.name = "NinjaOne RMM Agent";
  info.duo_desktop.name = "Duo Desktop";
  return info;
}

PrintingInfo default_printing() { return {}; }

}  // namespace velto::collectors
