// What a caught exception reports as a panic.
#pragma once

#include <exception>
#include <string>

namespace velto::log {

// The exception's what(), or "unknown panic" for anything that is not a std::exception.
std::string panic_message(const std::exception_ptr& caught);

}  // namespace velto::log
