// The updater's files: the lock in the temporary folder, the download beside the
// executable, and the rule that tells a fresh lock from a stale one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "updater/expected.h"

namespace velto::updater {

inline constexpr const char* kLockFileName = "velto-diagnostic-update.lock";

// Times in 100-ns units since the Unix epoch (only differences matter).
using Ticks = std::int64_t;
inline constexpr Ticks kTicksPerSecond = 10'000'000;
inline constexpr Ticks kLockFreshness = 60 * kTicksPerSecond;

// A lock is fresh while it is less than 60 seconds old, and also when its time lies in
// the future (a clock set back must not let a second update start).
bool lock_is_fresh(Ticks now, Ticks last_write);

// The path with its extension replaced by "new.exe": name.exe -> name.new.exe,
// name -> name.new.exe. A leading dot does not start an extension.
std::filesystem::path new_exe_path(const std::filesystem::path& exe);

std::filesystem::path lock_path(const std::filesystem::path& temp_dir);

// The current UTC time.
Ticks now_ticks();

// A file's last-write time, or nothing when its metadata cannot be read.
std::optional<Ticks> last_write_ticks(const std::filesystem::path& path);

// Creates or replaces a file with these bytes.
Status write_file(const std::filesystem::path& path, std::string_view bytes);

// The path as UTF-8 text (for the script and the log).
std::string path_text(const std::filesystem::path& path);

}  // namespace velto::updater
