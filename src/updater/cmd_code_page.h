// The Windows swap script in the code page that cmd reads a batch file in: the system's OEM
// code page, not UTF-8, so a path such as "C:\Users\José" must be written in it to be copied.
#pragma once

#ifndef _WIN32
#error "cmd_code_page.h is for the Windows target"
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "updater/expected.h"

namespace velto::updater {

// The text in this code page exactly, or nothing when a character has no equal there. No
// best-fit look-alike is ever taken: a full-width percent sign must not become cmd's '%'.
std::optional<std::string> to_code_page(std::wstring_view text, unsigned code_page);

// The swap script's bytes for a cmd that reads this code page, or why these paths cannot go
// into it. The temporary folder is the lock's folder, where the script lies too.
Expected<std::string> windows_swap_script_in(const std::filesystem::path& download,
                                             const std::filesystem::path& exe,
                                             const std::filesystem::path& lock, unsigned code_page);

}  // namespace velto::updater
