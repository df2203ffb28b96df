// The page's commands: the dispatcher the window framework calls for every command that is not
// one of its own, the two commands, and the setup hook that starts the long-running tasks.
#pragma once

#include "app/app_handle.h"
#include "app/state.h"
#include "runtime/runtime.h"
#include "websocket/client.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velto::app {

// The answer of one command: ok with the result as JSON text, or not ok with the plain error
// text the page's promise rejects with.
struct CommandReply {
  bool ok = false;
  std::string text;
};

// Called exactly once per taken call, from a run-time worker thread.
using ReplyFn = std::function<void(CommandReply)>;

// Takes the call when the name is exactly "get_current_state" or "run_privileged_command":
// starts the command as a detached task that calls reply when done, and returns true at once.
// Any other name: returns false without calling reply; the framework then rejects the call with
// "Command {} not found".
bool invoke_handler(const std::string& command, nlohmann::json args, ReplyFn reply);

// The same dispatch as one awaitable, for callers that already run on the run time. An unknown
// name answers not ok with "Command {} not found".
runtime::Task<CommandReply> run_command_call(std::string command, nlohmann::json args);

// The JSON text of CurrentState; cannot fail. Locks: APP_STATE, then WS_CLIENT, then the
// client's flags; WS_CLIENT is released before APP_STATE.
runtime::Task<std::string> get_current_state();
runtime::Task<std::string> get_current_state(AppStateLock& state, websocket::ClientSlot slot);

// Runs cmd elevated through PowerShell's Start-Process -Verb RunAs and answers its output, or
// one of the error texts "Failed to execute privileged command: {}" and
// "Privileged command failed: {}". Reads its arguments through the framework's argument reader.
runtime::Task<CommandReply> run_privileged_command(nlohmann::json args);

// The PowerShell script for cmd and args, with each single-quote character (U+0027 and
// U+2018..U+201B) doubled so both stay one single-quoted literal.
std::string privileged_command_script(const std::string& cmd, const std::vector<std::string>& args);

// The update check, a blocking function (the updater's check_for_updates bound to its
// settings). Empty means no update check.
using UpdateCheck = std::function<void(AppHandle&)>;

// The framework's setup hook: runs check_for_updates on the blocking pool, then spawns
// orchestrate, each with its own handle; returns at once.
void setup_hook(std::shared_ptr<AppHandle> app, UpdateCheck check_for_updates);

}  // namespace velto::app
