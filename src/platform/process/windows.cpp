// Starting programs on Windows: CreateProcessW without a console window, standard input on
// NUL, both output pipes read at once (standard error on a thread of its own), and only the
// child's own pipe ends inherited so concurrent runs never hold each other's pipes open.
#include "platform/process.h"

#include "platform/process/command_line.h"
#include "platform/process/inherit_list.h"
#include "platform/process/lookup.h"
#include "platform/text.h"
#include "platform/thread_start.h"
#include "platform/wide.h"

#include <windows.h>

#include <system_error>
#include <thread>

namespace velto::platform {
namespace {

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
  const auto path = locate_program(program);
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

  // Without the list the child would inherit every inheritable handle of ours: no start.
  InheritList inherit;
  if (prepare_inherit_list(inherit, {null_input.value, out_write.value, err_write.value}) != 0) {
    return outcome;
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_input.value;
  startup.StartupInfo.hStdOutput = out_write.value;
  startup.StartupInfo.hStdError = err_write.value;
  startup.lpAttributeList = inherit.get();

  // Standard error is drained on a thread of its own, started before the child so that a
  // thread that cannot start leaves no child behind; with no child it ends at once.
  bool err_ok = false;
  std::thread err_reader;
  try {
    err_reader = start_thread([&] { err_ok = read_all(err_read.value, nullptr); });
  } catch (const std::system_error&) {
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
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  const BOOL created = CreateProcessW(path->c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      flags, nullptr, nullptr, &startup.StartupInfo, &process);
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
