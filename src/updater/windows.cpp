// The Windows layer of the updater: the module path, the temporary folder, and the swap
// script started through the system's cmd.exe, which starts a second one minimised.
#include <windows.h>

#include <vector>

#include "platform/os_error.h"
#include "platform/wide.h"
#include "updater/cmd_code_page.h"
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

Expected<std::filesystem::path> temp_folder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  return std::filesystem::path(std::wstring(buffer, length));
}

std::uint32_t process_id() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

std::string swap_script_name(std::uint32_t pid) {
  return "velto-diagnostic-update-" + std::to_string(pid) + ".cmd";
}

Expected<std::string> swap_script_text(const std::filesystem::path& download,
                                       const std::filesystem::path& exe,
                                       const std::filesystem::path& lock) {
  // cmd reads a batch file in the OEM code page, whatever the console's code page says.
  return windows_swap_script_in(download, exe, lock, ::GetOEMCP());
}

Status write_swap_script(const std::filesystem::path& script, std::string_view text) {
  return write_file(script, text);
}

Status start_swap_script(const std::filesystem::path& script) {
  // This program usually runs from Downloads, where anyone's file may lie: a bare "cmd" would
  // be looked up beside this program and in the current folder first, and so would the
  // script's "timeout". Both interpreters are named by their full path, and they run in the
  // system folder.
  wchar_t buffer[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    const DWORD error = length == 0 ? ::GetLastError() : ERROR_INSUFFICIENT_BUFFER;
    return fail(platform::os_error_text(static_cast<int>(error)));
  }
  const std::wstring system_folder(buffer, length);
  const std::wstring cmd = system_folder + L"\\cmd.exe";
  std::wstring command =
      platform::to_wide(swap_start_command(platform::from_wide(cmd), path_text(script)));

  // The first interpreter opens a console of its own for a moment; it only starts the
  // second one minimised, which runs the script.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(cmd.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        system_folder.c_str(), &startup, &process)) {
    return fail(platform::os_error_text(static_cast<int>(::GetLastError())));
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return success();
}

}  // namespace velto::updater
