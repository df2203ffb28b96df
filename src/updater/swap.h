// Hands the downloaded executable to a script that swaps it in once this program ends.
#pragma once

#include <filesystem>

#include "updater/expected.h"
#include "updater/settings.h"

namespace velto::updater {

// Writes the swap script to the temporary folder and starts it. The error texts are
// "current_exe failed: ...", "write cmd failed: ..." and "spawn cmd failed: ...".
Status swap_executable(const std::filesystem::path& download, const UpdaterSettings& settings);

}  // namespace velto::updater
