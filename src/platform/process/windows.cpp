// Starting programs on Windows: CreateProcessW without a console window, standard input on
// NUL, both output pipes read at once (standard error on a thread of its own), and only the
// child's own pipe ends inherited so concurrent runs never hold each other's pipes open.
#include "platform/process.h"

#include "platform/process/child_streams.h"
#include "platform/process/command_line.h"
#include "platform/process/inherit_list.h"
#include "platform/process/lookup.h"
#include "platform/text.h"
#include "platform/wide.h"

#include <windows.h>

#include <system_error>

namespace velto::platform {
namespace {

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
  // Built before the reader starts, like everything else that can throw.
  std::wstring command_line = to_wide(windows_command_line(program, args));

  ChildStreams streams;
  if (streams.open() != 0 || !streams.null_input()) return outcome;
  // Without the list the child would inherit every inheritable handle of ours: no start.
  InheritList inherit;
  if (prepare_inherit_list(inherit, streams.child_ends()) != 0) return outcome;
  STARTUPINFOEXW startup = streams.startup_info(inherit);

  // Standard error is drained on a thread of its own, started before the child so that a
  // thread that cannot start leaves no child behind; with no child it ends at once.
  try {
    streams.start_reader(false);
  } catch (const std::system_error&) {
    return outcome;
  }

  PROCESS_INFORMATION process{};
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  const BOOL created = CreateProcessW(path->c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      flags, nullptr, nullptr, &startup.StartupInfo, &process);
  streams.close_child_ends();
  if (!created) return outcome;
  outcome.started = true;
  outcome.read_ok = streams.finish(process, outcome.out, outcome.exit_code);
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
