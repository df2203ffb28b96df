// Hands the downloaded executable to a script that swaps it in once this program ends.
#pragma once

#include <filesystem>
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
// and a script that can carry the three paths. The update check asks before it downloads, so
// an update that could never be swapped in is not fetched. The errors are those of
// swap_executable ("write cmd failed: ...").
Expected<SwapPlan> plan_swap(const std::filesystem::path& download,
                             const std::filesystem::path& exe, const UpdaterSettings& settings);

// Writes the swap script to the temporary folder and starts it. The error texts are
// "current_exe failed: ...", "write cmd failed: ..." and "spawn cmd failed: ...".
Status swap_executable(const std::filesystem::path& download, const UpdaterSettings& settings);

}  // namespace velto::updater
