// The Windows layer of the updater: the module path, the temporary folder, and the swap
// script started through "cmd /C start /min cmd /C <script>".
#include <windows.h>

#include <vector>

#include "platform/os_error.h"
#include "platform/wide.h"
#include "updater/files.h"
#include "updater/platform.h"
#include "updater/swap_script.h"

namespace velto::updater {

std::optional<std::string> platform_key() {
  const auto arch = architecture_name();
  if (!arch) return std::nullopt;
  return "windows-" + *arch;
}

Expected<std::filesystem::path> current_exe() {
  std::vector<wchar_t> buffer(MAX_PATH);
  while (true) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return fail(platform::os_error_text(static_cast<int>(::GetLastError())));
    if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
    if (buffer.size() >= 32768) return fail(platform::os_error_text(ERROR_INSUFFICIENT_BUFFER));
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path temp_folder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  return std::filesystem::path(std::wstring(buffer, length));
}

std::uint32_t process_id() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

std::string swap_script_name(std::uint32_t pid) {
  return "velto-diagnostic-update-" + std::to_string(pid) + ".cmd";
}

std::string swap_script_text(const std::filesystem::path& download,
                             const std::filesystem::path& exe, const std::filesystem::path& lock) {
  return windows_swap_script(path_text(download), path_text(exe), path_text(lock));
}

Status start_swap_script(const std::filesystem::path& script) {
  // The first interpreter opens a console of its own for a moment; it only starts the
  // second one minimised, which runs the script.
  std::string command_line = "cmd";
  for (const std::string& argument : {std::string("/C"), std::string("start"), std::string("/min"),
                                      std::string("cmd"), std::string("/C"), path_text(script)}) {
    command_line += ' ';
    command_line += quote_windows_argument(argument);
  }
  std::wstring command = platform::to_wide(command_line);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return fail(platform::os_error_text(static_cast<int>(::GetLastError())));
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return success();
}

}  // namespace velto::updater
