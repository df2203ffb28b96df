// The script injected before any page script: window.__VELTO_IPC__.invoke(cmd, args), which
// posts {"cmd","args"} as JSON text to the message handler "velto" and settles with the
// parsed answer or rejects with the error text.
#pragma once

#include <string>

namespace velto::webview {

inline constexpr const char* IPC_HANDLER_NAME = "velto";

std::string ipc_bridge_script();

}  // namespace velto::webview
