// The texts of the swap scripts that replace the running executable once it has ended.
#pragma once

#include <string>
#include <string_view>

#include "updater/expected.h"

namespace velto::updater {

inline constexpr int kSwapWaitSeconds = 2;
inline constexpr int kSwapAttempts = 30;

// The Windows command script: every 2 seconds it tries to copy the download over the
// executable; after a copy it starts the executable, after 30 failures it gives up, and
// either way it deletes the download, the lock and itself. CR LF line ends. The paths go
// in as they are, so check them first.
std::string windows_swap_script(std::string_view download, std::string_view exe,
                                std::string_view lock);

// Whether the paths survive cmd's reading of the script. The three paths arrive as the bytes
// cmd reads, in its code page; the temporary folder as UTF-8 text, since the script's own path
// in it reaches cmd in UTF-16 on the command line. Every path is quoted in the script, so of
// cmd's specials only these remain: '%', which it expands on every line, and '!', which the
// delayed expansion of line 2 expands; a '"' or a control character breaks the line; and
// "call" doubles every '^' of the script's own path. A path that holds one of them names
// another file, so the copy could never succeed while the program had already exited for it.
// The error says which path and why.
Status check_windows_script_paths(std::string_view download, std::string_view exe,
                                  std::string_view lock, std::string_view temp_folder);

// The same steps as a POSIX shell script. Linux paths may hold any byte but NUL, so each
// is single-quoted.
std::string linux_swap_script(std::string_view download, std::string_view exe,
                              std::string_view lock);

// A text as one single-quoted shell word.
std::string shell_quote(std::string_view text);

// The command line that runs the Windows script: the cmd.exe named by its full path starts
// a second one minimised, which runs the script. start takes a first quoted word for the
// window title, hence the empty one; "call" keeps the quotes around the script's path, which
// cmd /C strips when the path holds white space and one of ()@. /D keeps the user's AutoRun
// commands out of both: a "chcp 65001" there would make cmd misread the script's bytes.
std::string swap_start_command(std::string_view cmd, std::string_view script);

}  // namespace velto::updater
