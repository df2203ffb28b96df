// Stand-in until the video probes are written: the section's default value.
#include "collectors/video/mod.h"

namespace velto::collectors {

VideoInfo collect_video() { return default_video(); }

}  // namespace velto::collectors
