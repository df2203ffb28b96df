// Stands in for the program at the moment it updates itself: it readies the update for
// "<its own name>.new.exe" with the temporary folder named by its first argument, as the
// update check does before it downloads; then, when a second argument names a file, copies it
// to the download's place as the download would; and swaps it in. It writes "ok" or the error
// into "result.txt" in the temporary folder and exits, so the script can copy over it. When
// the update was refused before the download it exits with 1 without swapping anything.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <fstream>
#include <optional>

#include "updater/files.h"
#include "updater/platform.h"
#include "updater/swap.h"

int main() {
  using namespace velto::updater;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2 || argc > 3) return 2;
  const std::filesystem::path temp = argv[1];
  const std::optional<std::filesystem::path> served =
      argc == 3 ? std::optional<std::filesystem::path>(argv[2]) : std::nullopt;
  LocalFree(argv);

  UpdaterSettings settings;
  settings.temp_dir = temp;
  settings.current_exe = [] { return current_exe(); };
  const auto exe = current_exe();
  if (!exe) return 3;
  const auto download = new_exe_path(exe.value());
  std::ofstream result(temp / "result.txt", std::ios::binary);
  if (const auto blocked = prepare_update(download, exe.value(), settings)) {
    result << blocked->error;
    return 1;
  }
  std::error_code ec;
  if (served && !std::filesystem::copy_file(
                    *served, download, std::filesystem::copy_options::overwrite_existing, ec)) {
    result << "download failed: " << ec.message();
    return 4;
  }
  const auto swapped = swap_executable(download, settings);
  result << (swapped ? "ok" : swapped.error());
  return swapped ? 0 : 1;
}
