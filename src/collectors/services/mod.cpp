// Stand-in until the services probes are written: the section's default value.
#include "collectors/services/mod.h"

namespace velto::collectors {

ServicesInfo collect_services() { return default_services(); }

}  // namespace velto::collectors
