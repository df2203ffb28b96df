// The services collector: fills the report's "services" section.
#pragma once

#include "collectors/model.h"

namespace velto::collectors {

// Thread body of the collection run (the run logs the start line before calling it).
ServicesInfo collect_services();

}  // namespace velto::collectors
