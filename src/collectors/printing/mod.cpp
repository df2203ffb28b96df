// Stand-in until the printing probes are written: the section's default value.
#include "collectors/printing/mod.h"

namespace velto::collectors {

PrintingInfo collect_printing() { return default_printing(); }

}  // namespace velto::collectors
