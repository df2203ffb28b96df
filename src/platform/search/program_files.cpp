// The two program-files folders that the product probes build their paths on, and the
// existence test they use on the paths.
#include "platform/search/search.h"

#include <filesystem>
#include <system_error>

namespace velto::platform {

std::string program_files() { return env_var("ProgramFiles").value_or("C:\\Program Files"); }

std::string program_files_x86() {
  return env_var("ProgramFiles(x86)").value_or("C:\\Program Files (x86)");
}

bool path_exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(std::u8string(path.begin(), path.end())),
                                 error);
}

}  // namespace velto::platform
