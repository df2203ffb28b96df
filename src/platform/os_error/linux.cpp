// Error texts from strerror.
#include "platform/os_error.h"

#include <cstring>

namespace velto::platform {

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace velto::platform
