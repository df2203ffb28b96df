// Hands the downloaded executable to a script that swaps it in once this program ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "updater/expected.h"
#include "updater/settings.h"

namespace velto::updater {

// What the swap writes: the script's path and its text.
struct SwapPlan {
  std::filesystem::path script;
  std::string text;
};

// Everything the swap needs, found without writing anything: a temporary folder that exists,
// a script that can carry the three paths, and a program file this user can write over. The
// errors are those of swap_executable ("write cmd failed: ...", "the program's file cannot
// be written: ...").
Expected<SwapPlan> plan_swap(const std::filesystem::path& download,
                             const std::filesystem::path& exe, const UpdaterSettings& settings);

// Why an update stops before its download, and which later step it would have failed in.
struct UpdateBlocked {
  enum class Step { write_new_exe, swap_executable };
  Step step;
  std::string error;
};

// Readies the update before anything is fetched, so that an update that could never be
// written or swapped in is not downloaded, and the program never exits for a swap that fails:
// the download's path takes a file, the swap can be planned, and then the lock is written. The
// lock lies where the script goes, so a lock that cannot be written blocks the swap too
// ("write cmd failed: ..."). Nothing is left behind unless the lock was written.
std::optional<UpdateBlocked> prepare_update(const std::filesystem::path& download,
                                            const std::filesystem::path& exe,
                                            const UpdaterSettings& settings);

// Writes the swap script to the temporary folder and starts it. The error texts are
// "current_exe failed: ...", those of plan_swap, "write cmd failed: ..." and
// "spawn cmd failed: ...".
Status swap_executable(const std::filesystem::path& download, const UpdaterSettings& settings);

}  // namespace velto::updater
