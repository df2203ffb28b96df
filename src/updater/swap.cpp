// Writing and starting the swap script.
#include "updater/swap.h"

#include "updater/files.h"
#include "updater/platform.h"

namespace velto::updater {

Status swap_executable(const std::filesystem::path& download, const UpdaterSettings& settings) {
  const auto exe = settings.current_exe();
  if (!exe) return fail("current_exe failed: " + exe.error());
  if (!settings.temp_dir) return fail("write cmd failed: " + settings.temp_dir.error());
  const auto lock = lock_path(settings.temp_dir.value());
  const auto script = settings.temp_dir.value() / swap_script_name(process_id());

  const auto text = swap_script_text(download, exe.value(), lock);
  if (!text) return fail("write cmd failed: " + text.error());
  const auto written = write_swap_script(script, text.value());
  if (!written) return fail("write cmd failed: " + written.error());

  const auto started = start_swap_script(script);
  if (!started) return fail("spawn cmd failed: " + started.error());
  return success();
}

}  // namespace velto::updater
