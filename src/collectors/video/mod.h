// The video collector: fills the report's "video" section.
#pragma once

#include "collectors/model.h"

namespace velto::collectors {

// Thread body of the collection run (the run logs the start line before calling it).
VideoInfo collect_video();

}  // namespace velto::collectors
