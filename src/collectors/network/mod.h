// The network collector: fills the report's "network" section.
#pragma once

#include "collectors/model.h"

namespace velto::collectors {

// Thread body of the collection run (the run logs the start line before calling it).
NetworkInfo collect_network();

}  // namespace velto::collectors
