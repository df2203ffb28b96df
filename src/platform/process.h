// Starting console programs: the command runner and the privilege check.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velto::platform {

// Runs a program invisibly with empty standard input, drains both output pipes and waits
// without a time limit. Returns standard output (invalid UTF-8 replaced by U+FFFD) when the
// program started and exited with code 0, nothing otherwise. Silent.
std::optional<std::string> run_command(const std::string& program,
                                       const std::vector<std::string>& args);

// Where a program would be started from, as UTF-8 (see process/lookup.h for the order).
// Nothing when a bare name is found nowhere.
std::optional<std::string> find_program(const std::string& program);

// True when "net session" starts and exits with code 0.
bool is_elevated();

}  // namespace velto::platform
