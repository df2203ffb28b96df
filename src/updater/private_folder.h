// The Linux folder for the updater's lock and swap script. The shared /tmp would let any
// local user plant a lock dated in the future (no update ever again) or a link at the
// script's name (their text run as ours), so only a folder no one else can write will do.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "updater/expected.h"

namespace velto::updater {

// Refuses a path that is a symbolic link, not a folder, owned by another user than `owner`
// or writable by group or others. The error names the path and says why.
Status check_private_folder(const std::filesystem::path& folder, uid_t owner);

// The runtime folder when it is an absolute path that passes the check; else
// "<tmp>/velto-diagnostic-<uid>", made with mode 0700 when missing and then checked, where
// <tmp> is `tmpdir` when absolute and /tmp otherwise. Takes the raw environment values.
Expected<std::filesystem::path> private_folder(const char* runtime_dir, const char* tmpdir,
                                               uid_t uid);

}  // namespace velto::updater
