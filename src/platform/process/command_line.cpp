// Windows command-line quoting, kept portable so both targets test it.
#include "platform/process/command_line.h"

namespace velto::platform {
namespace {

// Backslashes are only counted here, because how many to write depends on what follows them:
// before a quote they are doubled plus one to escape it, so a\"b is written as a\\\"b, and before
// any other character they are written as they were.
void append_argument(std::string& line, const std::string& arg, bool force_quotes) {
  const bool quote = force_quotes || arg.empty() || arg.find_first_of(" \t") != std::string::npos;
  if (quote) line += '"';
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      line.append(backslashes * 2 + 1, '\\');
    } else {
      line.append(backslashes, '\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(quote ? backslashes * 2 : backslashes, '\\');
  if (quote) line += '"';
}

}  // namespace

std::string windows_command_line(const std::string& program, const std::vector<std::string>& args) {
  std::string line;
  append_argument(line, program, true);
  for (const auto& arg : args) {
    line += ' ';
    append_argument(line, arg, false);
  }
  return line;
}

}  // namespace velto::platform
