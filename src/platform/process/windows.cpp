// Starting programs on Windows: CreateProcessW without a console window, standard input on
// NUL, both output pipes read at once (standard error on a thread of its own), and only the
// child's own pipe ends inherited so concurrent runs never hold each other's pipes open.
#include "platform/process.h"

#include "platform/process/command_line.h"
#include "platform/text.h"
#include "platform/thread_start.h"
#include "platform/wide.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <system_error>
#include <thread>

namespace velto::platform {
namespace {

bool file_exists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ends_with_exe(const std::wstring& path) {
  if (path.size() < 4) return false;
  std::wstring tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), ::towlower);
  return tail == L".exe";
}

std::wstring folder_of_this_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash);
}

std::wstring system_folder(UINT (*query)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH];
  const UINT length = query(buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring{};
}

UINT windows_folder(LPWSTR buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); }
UINT system32_folder(LPWSTR buffer, UINT size) { return GetSystemDirectoryW(buffer, size); }

// The launcher's search order: this program's folder, the system folder, the Windows folder,
// then PATH; never the current folder.
std::optional<std::wstring> find_program_wide(const std::string& program) {
  std::wstring name = to_wide(program);
  if (name.empty()) return std::nullopt;
  if (name.find_first_of(L"\\/") != std::wstring::npos) {
    if (ends_with_exe(name)) return name;
    if (file_exists(name + L".exe")) return name + L".exe";
    return name;
  }
  if (name.find(L'.') == std::wstring::npos) name += L".exe";

  std::vector<std::wstring> folders = {folder_of_this_program(), system_folder(system32_folder),
                                       system_folder(windows_folder)};
  const DWORD path_length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (path_length > 0) {
    std::wstring path(path_length, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), path_length));
    std::size_t start = 0;
    while (start <= path.size()) {
      const auto end = std::min(path.find(L';', start), path.size());
      auto folder = path.substr(start, end - start);
      if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
        folder = folder.substr(1, folder.size() - 2);
      }
      if (!folder.empty()) folders.push_back(folder);
      start = end + 1;
    }
  }
  for (const auto& folder : folders) {
    if (folder.empty()) continue;
    auto candidate = folder + L"\\" + name;
    if (file_exists(candidate)) return candidate;
  }
  return std::nullopt;
}

struct Handle {
  HANDLE value = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (value && value != INVALID_HANDLE_VALUE) CloseHandle(value);
    value = nullptr;
  }
};

bool read_all(HANDLE pipe, std::string* sink) {
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer, &count, nullptr)) {
      return GetLastError() == ERROR_BROKEN_PIPE;
    }
    if (count == 0) return true;
    if (sink) sink->append(buffer, count);
  }
}

struct Outcome {
  bool started = false;
  bool read_ok = false;
  DWORD exit_code = 1;
  std::string out;
};

Outcome spawn_and_wait(const std::string& program, const std::vector<std::string>& args) {
  Outcome outcome;
  const auto path = find_program_wide(program);
  if (!path) return outcome;

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle out_read, out_write, err_read, err_write, null_input;
  if (!CreatePipe(&out_read.value, &out_write.value, &inheritable, 0) ||
      !CreatePipe(&err_read.value, &err_write.value, &inheritable, 0)) {
    return outcome;
  }
  SetHandleInformation(out_read.value, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read.value, HANDLE_FLAG_INHERIT, 0);
  null_input.value = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr);
  if (null_input.value == INVALID_HANDLE_VALUE) return outcome;

  HANDLE inherited[] = {null_input.value, out_write.value, err_write.value};
  SIZE_T attribute_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
  std::vector<char> attribute_storage(attribute_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
  const bool have_list = InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size) &&
                         UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                   inherited, sizeof inherited, nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = have_list ? sizeof(STARTUPINFOEXW) : sizeof(STARTUPINFOW);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_input.value;
  startup.StartupInfo.hStdOutput = out_write.value;
  startup.StartupInfo.hStdError = err_write.value;
  if (have_list) startup.lpAttributeList = attributes;

  // Standard error is drained on a thread of its own, started before the child so that a
  // thread that cannot start leaves no child behind; with no child it ends at once.
  bool err_ok = false;
  std::thread err_reader;
  try {
    err_reader = start_thread([&] { err_ok = read_all(err_read.value, nullptr); });
  } catch (const std::system_error&) {
    if (have_list) DeleteProcThreadAttributeList(attributes);
    return outcome;
  }
  struct JoinReader {
    std::thread& thread;
    ~JoinReader() {
      if (thread.joinable()) thread.join();
    }
  } join_reader{err_reader};

  std::wstring command_line = to_wide(windows_command_line(program, args));
  PROCESS_INFORMATION process{};
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                      (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL created = CreateProcessW(path->c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      flags, nullptr, nullptr, &startup.StartupInfo, &process);
  if (have_list) DeleteProcThreadAttributeList(attributes);
  out_write.reset();
  err_write.reset();
  null_input.reset();
  if (!created) return outcome;
  outcome.started = true;
  CloseHandle(process.hThread);

  const bool out_ok = read_all(out_read.value, &outcome.out);
  err_reader.join();
  outcome.read_ok = out_ok && err_ok;

  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &outcome.exit_code);
  CloseHandle(process.hProcess);
  return outcome;
}

}  // namespace

std::optional<std::string> find_program(const std::string& program) {
  const auto found = find_program_wide(program);
  if (!found) return std::nullopt;
  return utf16_to_utf8_lossy(std::u16string(found->begin(), found->end()));
}

std::optional<std::string> run_command(const std::string& program,
                                       const std::vector<std::string>& args) {
  auto outcome = spawn_and_wait(program, args);
  if (!outcome.started || !outcome.read_ok || outcome.exit_code != 0) return std::nullopt;
  return utf8_lossy(outcome.out);
}

bool is_elevated() {
  const auto outcome = spawn_and_wait("net", {"session"});
  return outcome.started && outcome.exit_code == 0;
}

}  // namespace velto::platform
