// Stand-in until the security probes are written: the section's default value.
#include "collectors/security/mod.h"

namespace velto::collectors {

SecurityInfo collect_security() { return default_security(); }

}  // namespace velto::collectors
