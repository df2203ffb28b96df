// The Windows side: BCryptGenRandom and CreateProcessW (no window, no standard input, only its
// own handles inherited) with both output pipes drained by two threads.
#include "app/os/os.h"

#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/process/child_streams.h"
#include "platform/process/inherit_list.h"
#include "platform/wide.h"

#include <windows.h>

#include <bcrypt.h>  // after windows.h, which it needs

#include <cstdio>
#include <system_error>
#include <utility>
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

  platform::ChildStreams streams;
  if (const DWORD pipe_err = streams.open()) {
    start_error = platform::os_error_text(static_cast<int>(pipe_err));
    return std::nullopt;
  }
  // Only the child's own handles are inherited: powershell may wait a long time for the
  // elevated program, and must not keep the pipes of programs started meanwhile open. Without
  // the list it would inherit every inheritable handle of ours, so then it is not started.
  platform::InheritList inherit_only;
  const DWORD list_err = platform::prepare_inherit_list(inherit_only, streams.child_ends());
  STARTUPINFOEXW si = streams.startup_info(inherit_only);

  // Standard error is drained on a thread of its own, started before the child so that a
  // thread that cannot start leaves no powershell behind; with no child it ends at once.
  // Everything that can throw is built above it.
  try {
    streams.start_reader(true);
  } catch (const std::system_error& error) {
    start_error = error.what();
    return std::nullopt;
  }

  PROCESS_INFORMATION pi{};
  const BOOL started =
      list_err == 0 && CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                      nullptr, &si.StartupInfo, &pi);
  const DWORD start_err = list_err != 0 ? list_err : GetLastError();
  streams.close_child_ends();
  if (!started) {
    start_error = platform::os_error_text(static_cast<int>(start_err));
    return std::nullopt;
  }
  ProcessOutput output;
  DWORD code = 0;
  streams.finish(pi, output.stdout_text, code);
  output.exit_code = static_cast<int>(code);
  output.stderr_text = std::move(streams.error_text());
  return output;
}

}  // namespace velto::app::os
