// Builds the swap scripts and the quoting their start needs.
#include "updater/swap_script.h"

namespace velto::updater {

std::string windows_swap_script(std::string_view download, std::string_view exe,
                                std::string_view lock) {
  const std::string d(download);
  const std::string e(exe);
  const std::string l(lock);
  const std::string lines[] = {
      "@echo off",
      "setlocal EnableDelayedExpansion",
      "set \"retries=0\"",
      ":wait_loop",
      "timeout /t 2 /nobreak > NUL",
      "copy /Y \"" + d + "\" \"" + e + "\" > NUL 2>&1",
      "if errorlevel 1 (",
      "set /a retries+=1",
      "if !retries! GEQ 30 (",
      "del /F /Q \"" + d + "\" > NUL 2>&1",
      "del /F /Q \"" + l + "\" > NUL 2>&1",
      "del /F /Q \"%~f0\" > NUL 2>&1",
      "exit /b 1",
      ")",
      "goto wait_loop",
      ")",
      "start \"\" \"" + e + "\"",
      "del /F /Q \"" + d + "\" > NUL 2>&1",
      "del /F /Q \"" + l + "\" > NUL 2>&1",
      "del /F /Q \"%~f0\" > NUL 2>&1",
  };
  std::string script;
  for (const auto& line : lines) script += line + "\r\n";
  return script;
}

std::string shell_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string linux_swap_script(std::string_view download, std::string_view exe,
                              std::string_view lock) {
  const std::string d = shell_quote(download);
  const std::string e = shell_quote(exe);
  const std::string l = shell_quote(lock);
  // cp opens the target for writing, which fails with "text file busy" while the old
  // program still runs: the same signal the Windows copy gets from the locked file.
  return "#!/bin/sh\n"
         "retries=0\n"
         "while :; do\n"
         "  sleep 2\n"
         "  if cp -- " +
         d + " " + e +
         " >/dev/null 2>&1; then\n"
         "    break\n"
         "  fi\n"
         "  retries=$((retries + 1))\n"
         "  if [ \"$retries\" -ge 30 ]; then\n"
         "    rm -f -- " +
         d +
         " >/dev/null 2>&1\n"
         "    rm -f -- " +
         l +
         " >/dev/null 2>&1\n"
         "    rm -f -- \"$0\" >/dev/null 2>&1\n"
         "    exit 1\n"
         "  fi\n"
         "done\n" +
         e +
         " </dev/null >/dev/null 2>&1 &\n"
         "rm -f -- " +
         d +
         " >/dev/null 2>&1\n"
         "rm -f -- " +
         l +
         " >/dev/null 2>&1\n"
         "rm -f -- \"$0\" >/dev/null 2>&1\n";
}

std::string quote_windows_argument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count double only before a quote.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

}  // namespace velto::updater
