// Stand-in until the network probes are written: the section's default value.
#include "collectors/network/mod.h"

namespace velto::collectors {

NetworkInfo collect_network() { return default_network(); }

}  // namespace velto::collectors
