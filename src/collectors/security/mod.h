// The security collector: fills the report's "security" section.
#pragma once

#include "collectors/model.h"

namespace velto::collectors {

// Thread body of the collection run (the run logs the start line before calling it).
SecurityInfo collect_security();

}  // namespace velto::collectors
