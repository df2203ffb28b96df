// The two program-files folders that the product probes build their paths on.
#include "platform/search/search.h"

namespace velto::platform {

std::string program_files() { return env_var("ProgramFiles").value_or("C:\\Program Files"); }

std::string program_files_x86() {
  return env_var("ProgramFiles(x86)").value_or("C:\\Program Files (x86)");
}

}  // namespace velto::platform
