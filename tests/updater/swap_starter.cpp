// Stands in for the program at the moment it hands over to the swap script: it swaps in
// "<its own name>.new.exe" with the temporary folder named by its one argument, writes
// "ok" or the error into "result.txt" there, and exits, so the script can copy over it.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <fstream>

#include "updater/files.h"
#include "updater/platform.h"
#include "updater/swap.h"

int main() {
  using namespace velto::updater;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 2) return 2;
  const std::filesystem::path temp = argv[1];
  LocalFree(argv);

  UpdaterSettings settings;
  settings.temp_dir = temp;
  settings.current_exe = [] { return current_exe(); };
  const auto exe = current_exe();
  if (!exe) return 3;
  const auto swapped = swap_executable(new_exe_path(exe.value()), settings);
  std::ofstream(temp / "result.txt", std::ios::binary) << (swapped ? "ok" : swapped.error());
  return swapped ? 0 : 1;
}
