// The Windows side: BCryptGenRandom and CreateProcessW (no window, no standard input, only its
// own handles inherited) with both output pipes drained by two threads.
#include "app/os/os.h"

#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/process/inherit_list.h"
#include "platform/thread_start.h"
#include "platform/wide.h"

#include <windows.h>

#include <bcrypt.h>  // after windows.h, which it needs

#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

namespace velto::app::os {

namespace {

// The standard convention read by CommandLineToArgvW and the C run time.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

void drain(HANDLE pipe, std::string& sink) {
  char buf[8192];
  DWORD n = 0;
  while (ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0) sink.append(buf, n);
}

}  // namespace

std::optional<std::uint32_t> secure_random_u32(std::string& error) {
  std::uint32_t value = 0;
  const NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(status)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    error = std::string("secure random generator failed: BCryptGenRandom returned ") + code;
    return std::nullopt;
  }
  return value;
}

std::optional<ProcessOutput> run_captured(const std::string& program,
                                          const std::vector<std::string>& args,
                                          std::string& start_error) {
  std::wstring line;
  append_quoted(line, platform::to_wide(program));
  for (const auto& a : args) {
    if (a.find('\0') != std::string::npos) {
      start_error = "nul byte found in provided data";
      return std::nullopt;
    }
    line += L' ';
    append_quoted(line, platform::to_wide(a));
  }
  // The one lookup every child of ours goes through, which never searches the current folder.
  const auto path = platform::find_program(program);
  if (!path) {
    start_error = platform::os_error_text(static_cast<int>(ERROR_FILE_NOT_FOUND));
    return std::nullopt;
  }
  const std::wstring application = platform::to_wide(*path);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0)) {
    start_error = platform::os_error_text(static_cast<int>(GetLastError()));
    return std::nullopt;
  }
  if (!CreatePipe(&err_read, &err_write, &inherit, 0)) {
    start_error = platform::os_error_text(static_cast<int>(GetLastError()));
    CloseHandle(out_read);
    CloseHandle(out_write);
    return std::nullopt;
  }
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE null_in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);

  // Only the child's own three handles are inherited: powershell may wait a long time for the
  // elevated program, and must not keep the pipes of programs started meanwhile open. Without
  // the list it would inherit every inheritable handle of ours, so then it is not started.
  std::vector<HANDLE> inherited = {out_write, err_write};
  if (null_in != INVALID_HANDLE_VALUE) inherited.push_back(null_in);
  platform::InheritList inherit_only;
  const DWORD list_err = platform::prepare_inherit_list(inherit_only, std::move(inherited));

  // Standard error is drained on a thread of its own, started before the child so that a
  // thread that cannot start leaves no powershell behind; with no child it ends at once.
  ProcessOutput output;
  std::thread err_thread;
  try {
    err_thread = platform::start_thread([&] { drain(err_read, output.stderr_text); });
  } catch (const std::system_error& error) {
    CloseHandle(out_read);
    CloseHandle(out_write);
    CloseHandle(err_read);
    CloseHandle(err_write);
    if (null_in != INVALID_HANDLE_VALUE) CloseHandle(null_in);
    start_error = error.what();
    return std::nullopt;
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof(STARTUPINFOEXW);
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = null_in;
  si.StartupInfo.hStdOutput = out_write;
  si.StartupInfo.hStdError = err_write;
  si.lpAttributeList = inherit_only.get();
  PROCESS_INFORMATION pi{};
  const BOOL started =
      list_err == 0 && CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                      nullptr, &si.StartupInfo, &pi);
  const DWORD start_err = list_err != 0 ? list_err : GetLastError();
  CloseHandle(out_write);
  CloseHandle(err_write);
  if (null_in != INVALID_HANDLE_VALUE) CloseHandle(null_in);
  if (!started) {
    err_thread.join();
    CloseHandle(out_read);
    CloseHandle(err_read);
    start_error = platform::os_error_text(static_cast<int>(start_err));
    return std::nullopt;
  }
  drain(out_read, output.stdout_text);
  err_thread.join();
  CloseHandle(out_read);
  CloseHandle(err_read);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  output.exit_code = static_cast<int>(code);
  return output;
}

}  // namespace velto::app::os
