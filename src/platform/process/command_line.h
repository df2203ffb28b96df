// How a Windows command line is written from a program and its arguments, and how a bare
// program name is turned into the candidates the launcher tries.
#pragma once

#include <string>
#include <vector>

namespace velto::platform {

// The program in double quotes, then each argument after one space. An empty argument or
// one with a space or tab is quoted; quotes inside are escaped with a backslash and the
// backslashes before them (and before a closing quote) doubled.
std::string windows_command_line(const std::string& program, const std::vector<std::string>& args);

}  // namespace velto::platform
