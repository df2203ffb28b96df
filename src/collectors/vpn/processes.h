// One snapshot of the running processes' executable names (windows.cpp / linux.cpp).
#pragma once

#include <string>
#include <vector>

namespace velto::collectors::vpn {

// The executable file name of every process, such as "vpnagentd.exe"; empty when the list
// cannot be read.
std::vector<std::string> list_process_names();

}  // namespace velto::collectors::vpn
