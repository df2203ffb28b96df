// The printing collector: fills the report's "printing" section.
#pragma once

#include "collectors/model.h"

namespace velto::collectors {

// Thread body of the collection run (the run logs the start line before calling it).
PrintingInfo collect_printing();

}  // namespace velto::collectors
