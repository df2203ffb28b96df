// Linux process list: the executable's file name from /proc/PID/exe, or the kernel's short
// name when the link cannot be read (kernel threads, other users' processes).
#include <filesystem>
#include <fstream>
#include <system_error>

#include "collectors/vpn/processes.h"

namespace velto::collectors::vpn {

std::vector<std::string> list_process_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_error;
    auto exe = std::filesystem::read_symlink(it->path() / "exe", link_error);
    std::string name;
    if (!link_error) {
      name = exe.filename().string();
      constexpr std::string_view kDeleted = " (deleted)";
      if (name.ends_with(kDeleted)) name.resize(name.size() - kDeleted.size());
    } else {
      std::ifstream comm(it->path() / "comm");
      if (!std::getline(comm, name)) continue;
    }
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

}  // namespace velto::collectors::vpn
