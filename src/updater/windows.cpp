// The Windows layer of the updater: the module path, the temporary folder, and the swap
// script started through the system's cmd.exe, which starts a second one minimised, and what
// the swap's copy needs of the program's file and folder.
#include <windows.h>

#include <vector>

#include "platform/os_error.h"
#include "platform/process/owned_handle.h"
#include "platform/wide.h"
#include "updater/cmd_code_page.h"
#include "updater/files.h"
#include "updater/platform.h"
#include "updater/swap_script.h"

namespace velto::updater {
namespace {

// The failure for the calling thread's last Win32 error.
Failure last_error() { return fail(platform::os_error_text(static_cast<int>(::GetLastError()))); }

}  // namespace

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
    if (length == 0) return last_error();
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

namespace {

// Whether the process's own token may open the object for this access under its security
// descriptor; the system's text when not.
Status check_access(const std::filesystem::path& file, DWORD access) {
  const SECURITY_INFORMATION parts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  ::GetFileSecurityW(file.c_str(), parts, nullptr, 0, &size);
  if (size == 0) return last_error();
  std::vector<unsigned char> descriptor(size);
  if (!::GetFileSecurityW(file.c_str(), parts, descriptor.data(), size, &size)) {
    return last_error();
  }
  // AccessCheck takes an impersonation token, not the primary one.
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &raw)) {
    return last_error();
  }
  const platform::OwnedHandle process_token(raw);
  if (!::DuplicateToken(process_token.get(), SecurityImpersonation, &raw)) return last_error();
  const platform::OwnedHandle token(raw);

  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges{};
  DWORD privileges_size = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  if (!::AccessCheck(descriptor.data(), token.get(), access, &mapping, &privileges,
                     &privileges_size, &granted, &allowed)) {
    return last_error();
  }
  if (!allowed) return fail(platform::os_error_text(ERROR_ACCESS_DENIED));
  return success();
}

}  // namespace

Status check_can_write_over(const std::filesystem::path& file) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  // copy /Y does not write over a read-only file.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return fail("it is marked read-only");
  return check_access(file, FILE_WRITE_DATA);
}

Status check_can_create(const std::filesystem::path& file) {
  // Deleted by the system when closed, even should this process die first.
  const platform::OwnedHandle created(
      ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (created) return success();
  if (::GetLastError() != ERROR_FILE_EXISTS) return last_error();
  // A leftover the clean-up could not remove: the download replaces it, so it must open for
  // writing. Opened without truncating, it stays as it is.
  const platform::OwnedHandle existing(::CreateFileW(
      file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!existing) return last_error();
  return success();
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
    return last_error();
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return success();
}

}  // namespace velto::updater
