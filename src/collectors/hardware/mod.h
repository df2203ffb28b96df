// The hardware collector: fills the report's "hardware" section.
#pragma once

#include "collectors/model.h"

namespace velto::collectors {

// Thread body of the collection run (the run logs the start line before calling it).
HardwareInfo collect_hardware();

}  // namespace velto::collectors
