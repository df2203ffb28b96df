// The vpn collector: fills the report's "vpn" section.
#pragma once

#include "collectors/model.h"

namespace velto::collectors {

// Thread body of the collection run (the run logs the start line before calling it).
VpnInfo collect_vpn();

}  // namespace velto::collectors
