// The two operating-system services the session core needs beyond the shared platform layer:
// the secure random generator and starting a program with both output streams captured.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velto::app::os {

// A fresh 32-bit value from the operating system's cryptographically secure generator.
// Nothing, with the generator's error text in error, when the system's source fails.
std::optional<std::uint32_t> secure_random_u32(std::string& error);

struct ProcessOutput {
  int exit_code = 0;
  std::string stdout_text;  // raw bytes
  std::string stderr_text;  // raw bytes
};

// Runs program (looked up on the search path) with args, no window, empty standard input, and
// waits without a time limit. Nothing plus start_error when it cannot be started.
std::optional<ProcessOutput> run_captured(const std::string& program,
                                          const std::vector<std::string>& args,
                                          std::string& start_error);

}  // namespace velto::app::os
