// Stand-in until the vpn probes are written: the section's default value.
#include "collectors/vpn/mod.h"

namespace velto::collectors {

VpnInfo collect_vpn() { return default_vpn(); }

}  // namespace velto::collectors
