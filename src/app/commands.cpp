// The page's two commands, their dispatcher and the setup hook.
#include "app/commands.h"

#include "app/os/os.h"
#include "app/session.h"
#include "collectors/json.h"
#include "json/writer.h"
#include "log/debug_text.h"
#include "log/log.h"
#include "platform/text.h"
#include "webview/command_args.h"

#include <cstdio>

namespace velto::app {

namespace {

constexpr const char* kLibTarget = "velto_diagnostic_lib";

// An argument with a space or a quote is wrapped in double quotes, its double quotes escaped.
std::string quote_argument(const std::string& arg) {
  // The single quote is also in the set, so an argument such as it's is wrapped too: a b"c becomes
  // "a b\"c" and it's becomes "it's".
  if (arg.find_first_of(" \"'") == std::string::npos) return arg;
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// Doubles U+0027 and U+2018..U+201B, which PowerShell all reads as single quotes.
std::string double_single_quotes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') {
      out += "''";
      continue;
    }
    // Bytes E2 80 98 to E2 80 9B are the UTF-8 forms of U+2018..U+201B; all three bytes are copied
    // twice and the loop skips past them, so each such character becomes two in a row.
    if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) == 0x80) {
      const auto third = static_cast<unsigned char>(text[i + 2]);
      if (third >= 0x98 && third <= 0x9B) {
        out.append(text, i, 3);
        out.append(text, i, 3);
        i += 2;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string json_text(const std::string& text) {
  std::string out;
  json::append_string(out, text);
  return out;
}

}  // namespace

// Example: cmd setup.exe with args /s and a b gives Start-Process -FilePath 'setup.exe'
// -ArgumentList '/s "a b"' -Verb RunAs -Wait -PassThru.
std::string privileged_command_script(const std::string& cmd,
                                      const std::vector<std::string>& args) {
  std::string joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) joined += ' ';
    joined += quote_argument(args[i]);
  }
  return "Start-Process -FilePath '" + double_single_quotes(cmd) + "' -ArgumentList '" +
         double_single_quotes(joined) + "' -Verb RunAs -Wait -PassThru";
}

runtime::Task<CommandReply> run_privileged_command(nlohmann::json args) {
  const webview::CommandArgs reader("run_privileged_command", args);
  auto cmd = reader.string("cmd");
  // A missing or mistyped argument answers with the reader's error text, and nothing is started.
  if (!cmd.ok()) co_return CommandReply{false, cmd.error()};
  auto list = reader.string_list("args");
  if (!list.ok()) co_return CommandReply{false, list.error()};

  log::get(kLibTarget)
      .info("run_privileged_command: cmd={}, args={}", cmd.value(), log::debug_list(list.value()));
  const std::string script = privileged_command_script(cmd.value(), list.value());

  // PowerShell waits for the elevated program; a blocking thread waits for PowerShell so the
  // workers stay free for the session and other calls.
  auto run_powershell = [script] {
    std::string start_error;
    auto output = os::run_captured("powershell", {"-NoProfile", "-Command", script}, start_error);
    if (!output) return CommandReply{false, "Failed to execute privileged command: " + start_error};
    if (output->exit_code != 0) {
      return CommandReply{
          false, "Privileged command failed: " + platform::utf8_lossy(output->stderr_text)};
    }
    // On success the reply is the program's standard output, decoded lossily and encoded as one
    // JSON string.
    return CommandReply{true, json_text(platform::utf8_lossy(output->stdout_text))};
  };
  auto joined = co_await runtime::spawn_blocking(run_powershell);
  // A failure of the blocking task itself, as opposed to a non-zero exit code, is reported through
  // the first error text.
  if (!joined.ok()) {
    co_return CommandReply{false,
                           "Failed to execute privileged command: " + joined.failure->describe()};
  }
  co_return std::move(*joined.value);
}

runtime::Task<std::string> get_current_state(AppStateLock& state, websocket::ClientSlot slot) {
  auto app_guard = co_await state.read();
  std::optional<websocket::ConnectionStatus> connection;
  {
    // The slot lock is taken while the state lock is held and is released at the end of this
    // block, before the state lock, which keeps the documented lock order.
    auto slot_guard = co_await slot->read();
    if (slot_guard->has_value()) connection = co_await (*slot_guard)->status();
  }
  // The state is copied and its lock released before serialising, so a large report is not written
  // out while other tasks wait for the lock.
  const AppState copy = *app_guard;
  app_guard.release();

  // Each absent part is written as null, so the object always has all five members.
  std::string out = "{\"report\":";
  out += copy.report ? collectors::serialize_report(*copy.report) : "null";
  out += ",\"status\":";
  out += to_json(copy.status);
  out += ",\"session\":";
  out += copy.session ? to_json(*copy.session) : "null";
  out += ",\"connection_status\":";
  out += connection ? websocket::to_json(*connection) : "null";
  out += ",\"error\":";
  out += copy.error ? json_text(*copy.error) : "null";
  out += '}';
  co_return out;
}

runtime::Task<std::string> get_current_state() {
  // Uses the process-wide state and client slot.
  return get_current_state(app_state(), websocket::ws_client());
}

runtime::Task<CommandReply> run_command_call(std::string command, nlohmann::json args) {
  // Names are compared exactly; any other name, including a differently cased one, falls through
  // to the not-found reply.
  if (command == "get_current_state") {
    // Awaited on its own line: GCC 12 mishandles co_await inside a braced initialiser.
    std::string state = co_await get_current_state();
    co_return CommandReply{true, std::move(state)};
  }
  if (command == "run_privileged_command")
    co_return co_await run_privileged_command(std::move(args));
  co_return CommandReply{false, "Command " + command + " not found"};
}

namespace {
runtime::Task<void> answer_call(std::string command, nlohmann::json args, ReplyFn reply) {
  // The reply is called exactly once, with the command's result.
  reply(co_await run_command_call(std::move(command), std::move(args)));
}

runtime::Task<void> run_update_check(std::shared_ptr<AppHandle> app, UpdateCheck check) {
  auto run_check = [app, check] {
    check(*app);
    return true;
  };
  auto joined = co_await runtime::spawn_blocking(run_check);
  // The update check has no reply, so a failure of its blocking task is only printed to standard
  // error.
  if (!joined.ok()) std::fprintf(stderr, "%s\n", joined.failure->describe().c_str());
}
}  // namespace

bool invoke_handler(const std::string& command, nlohmann::json args, ReplyFn reply) {
  // This list must match the names run_command_call accepts, or a taken call would be answered
  // with this file's not-found text instead of the framework's.
  if (command != "get_current_state" && command != "run_privileged_command") return false;
  runtime::spawn(answer_call(command, std::move(args), std::move(reply)));
  return true;
}

void setup_hook(std::shared_ptr<AppHandle> app, UpdateCheck check_for_updates) {
  // Both tasks are spawned detached and run at the same time; orchestrate does not wait for the
  // update check.
  if (check_for_updates) runtime::spawn(run_update_check(app, std::move(check_for_updates)));
  runtime::spawn(orchestrate(app));
}

}  // namespace velto::app
