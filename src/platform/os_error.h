// The system's own description of an error code, in the form the program reports it.
#pragma once

#include <string>

namespace velto::platform {

// "<the system's text> (os error N)": errno values on Linux, Win32 error codes on Windows.
std::string os_error_text(int code);

}  // namespace velto::platform
