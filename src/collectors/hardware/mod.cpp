// Stand-in until the hardware probes are written: the section's default value.
#include "collectors/hardware/mod.h"

namespace velto::collectors {

HardwareInfo collect_hardware() { return default_hardware(); }

}  // namespace velto::collectors
