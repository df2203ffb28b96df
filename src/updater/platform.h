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
