// What the updater needs from the operating system; windows.cpp and linux.cpp answer it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "updater/expected.h"

namespace velto::updater {

// The platform key of the manifest, fixed at build time: "windows-x86_64" for the 64-bit
// Windows build. The Linux build asks for "linux-<arch>" so it never fetches a Windows
// program. Nothing for an architecture without a name.
std::optional<std::string> platform_key();

// The processor architecture this program was built for ("x86_64", "aarch64" ...).
std::optional<std::string> architecture_name();

// The path of the running executable, or the system's error text.
Expected<std::filesystem::path> current_exe();

// The folder for the lock and the swap script: on Windows the temporary folder that the
// system reports for this process (one per user); on Linux a folder that only this user can
// write (see private_folder.h), or why there is none.
Expected<std::filesystem::path> temp_folder();

// Whether this user may write over the file, as the swap script will once the program has
// ended; else the system's text. Windows: the read-only attribute and the file's security
// (the running image cannot be opened for writing, so no open can tell). Linux: write
// permission for the effective user, which also refuses an immutable file and a read-only
// file system.
Status check_can_write_over(const std::filesystem::path& file);

// Whether a file can be created at this path, or an existing one replaced; else the system's
// text. Found by creating it and leaving nothing behind.
Status check_can_create(const std::filesystem::path& file);

std::uint32_t process_id();

// The swap script's file name for this process id.
std::string swap_script_name(std::uint32_t pid);

// The swap script text for this platform, or why these paths cannot go into it.
Expected<std::string> swap_script_text(const std::filesystem::path& download,
                                       const std::filesystem::path& exe,
                                       const std::filesystem::path& lock);

// Writes the swap script. On Linux it is created anew and never through a link.
Status write_swap_script(const std::filesystem::path& script, std::string_view text);

// Starts the written script detached from this process and returns without waiting.
Status start_swap_script(const std::filesystem::path& script);

}  // namespace velto::updater
