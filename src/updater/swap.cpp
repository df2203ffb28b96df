// Planning, writing and starting the swap script.
#include "updater/swap.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "updater/files.h"
#include "updater/platform.h"

namespace velto::updater {
namespace {

// The texts are those a write into the folder would fail with.
Status check_folder_exists(const std::filesystem::path& folder) {
  std::error_code ec;
  const auto status = std::filesystem::status(folder, ec);
  // A missing folder is caught before ec is looked at, so it reports the fixed text for ENOENT
  // whatever the error code holds.
  if (status.type() == std::filesystem::file_type::not_found) {
    return fail(std::generic_category().message(ENOENT));
  }
  if (ec) return fail(ec.message());
  if (!std::filesystem::is_directory(status)) return fail(std::generic_category().message(ENOTDIR));
  return success();
}

}  // namespace

Expected<SwapPlan> plan_swap(const std::filesystem::path& download,
                             const std::filesystem::path& exe, const UpdaterSettings& settings) {
  // Checks run in order: a temp folder was found, it exists as a folder, the script text can be
  // made from these paths, and the program file can be written over; the first failure is
  // returned.
  if (!settings.temp_dir) return fail("write cmd failed: " + settings.temp_dir.error());
  const auto& temp = settings.temp_dir.value();
  if (const auto usable = check_folder_exists(temp); !usable) {
    return fail("write cmd failed: " + usable.error());
  }
  auto text = swap_script_text(download, exe, lock_path(temp));
  if (!text) return fail("write cmd failed: " + text.error());
  // The script's copy would fail every attempt after the program had exited for it.
  if (const auto writable = check_can_write_over(exe); !writable) {
    return fail("the program's file cannot be written: " + writable.error());
  }
  // The script name carries this process id, so scripts of different processes get different
  // names.
  return SwapPlan{temp / swap_script_name(process_id()), std::move(text.value())};
}

std::optional<UpdateBlocked> prepare_update(const std::filesystem::path& download,
                                            const std::filesystem::path& exe,
                                            const UpdaterSettings& settings) {
  using Step = UpdateBlocked::Step;
  // Nothing is written until both checks pass, so a blocked update leaves no lock behind; nullopt
  // means the update may go ahead.
  if (const auto creatable = check_can_create(download); !creatable) {
    return UpdateBlocked{Step::write_new_exe, creatable.error()};
  }
  if (const auto plan = plan_swap(download, exe, settings); !plan) {
    return UpdateBlocked{Step::swap_executable, plan.error()};
  }
  // plan_swap has made sure of the folder.
  const auto lock = lock_path(settings.temp_dir.value());
  // The lock holds this process id as decimal text.
  if (const auto locked = write_file(lock, std::to_string(process_id())); !locked) {
    return UpdateBlocked{Step::swap_executable, "write cmd failed: " + locked.error()};
  }
  return std::nullopt;
}

Status swap_executable(const std::filesystem::path& download, const UpdaterSettings& settings) {
  // Plans again from scratch with the program path from the settings, so every check is repeated
  // just before the script is written.
  const auto exe = settings.current_exe();
  if (!exe) return fail("current_exe failed: " + exe.error());
  const auto plan = plan_swap(download, exe.value(), settings);
  if (!plan) return fail(plan.error());
  const auto written = write_swap_script(plan->script, plan->text);
  if (!written) return fail("write cmd failed: " + written.error());

  // Starting comes only after a successful write; start_swap_script returns without waiting for
  // the script.
  const auto started = start_swap_script(plan->script);
  if (!started) return fail("spawn cmd failed: " + started.error());
  return success();
}

}  // namespace velto::updater
