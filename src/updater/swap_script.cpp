// Builds the swap scripts and the quoting their start needs.
#include "updater/swap_script.h"

#include <optional>
#include <utility>

namespace velto::updater {
namespace {

// What in this path cmd would rewrite, or nothing.
std::optional<std::string> cmd_path_problem(std::string_view path) {
  // Scans byte by byte and returns at the first offending character, so a path with several
  // problems reports only the earliest; an empty path yields nothing.
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // The test is on the unsigned byte, so the high bytes of a code-page or UTF-8 text are never
    // negative and pass; only bytes below 0x20 and 0x7F count as control characters.
    if (byte < 0x20 || byte == 0x7F) return "holds a control character, which cmd would rewrite";
    // The character is quoted in the text: a path holding '%' gives "holds "%", which cmd would
    // rewrite".
    if (c == '%' || c == '!' || c == '"') {
      return "holds \"" + std::string(1, c) + "\", which cmd would rewrite";
    }
  }
  return std::nullopt;
}

}  // namespace

// Checks the paths in a fixed order, the program's first, and returns at the first failure, so the
// error names one path only. The '^' test covers the temporary folder alone, since only the
// script's own path, which lies there, goes through "call".
Status check_windows_script_paths(std::string_view download, std::string_view exe,
                                  std::string_view lock, std::string_view temp_folder) {
  // Each name ends in a space so that name and problem read as one sentence, e.g. "the download's
  // path holds "!", which cmd would rewrite".
  const std::pair<const char*, std::string_view> paths[] = {
      {"the program's path ", exe},
      {"the download's path ", download},
      {"the lock file's path ", lock},
      {"the temporary folder's path ", temp_folder}};
  for (const auto& [name, path] : paths) {
    if (const auto problem = cmd_path_problem(path)) return fail(name + *problem);
  }
  // Reached only once all four paths have passed the shared checks.
  if (temp_folder.find('^') != std::string_view::npos) {
    return fail("the temporary folder's path holds \"^\", which call would double");
  }
  return success();
}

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
  // Every line, the last too, ends in CR LF.
  for (const auto& line : lines) script += line + "\r\n";
  return script;
}

// Closes the quote, adds an escaped quote and reopens for each embedded one: it's becomes
// 'it'\''s', and an empty text gives ''.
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
  // Each path is quoted once and reused. The program is started in the background with its three
  // standard streams redirected, so the script goes on to delete the download, the lock and "$0",
  // its own path, without waiting for it.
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

// For cmd C:\W\cmd.exe and script C:\T\s.cmd the line is "C:\W\cmd.exe" /D /C start "" /min
// "C:\W\cmd.exe" /D /C call "C:\T\s.cmd".
std::string swap_start_command(std::string_view cmd, std::string_view script) {
  // Windows paths cannot hold a double quote, so plain quotes suffice.
  std::string line;
  for (const std::string_view part :
       {std::string_view("\""), cmd, std::string_view("\" /D /C start \"\" /min \""), cmd,
        std::string_view("\" /D /C call \""), script, std::string_view("\"")}) {
    line += part;
  }
  return line;
}

}  // namespace velto::updater
