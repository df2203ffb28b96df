// The page side of the IPC bridge.
#include "webview/bridge_script.h"

namespace velto::webview {

std::string ipc_bridge_script() {
  // The early return keeps a second injection from touching the property, which is frozen and
  // non-configurable. The handler is looked up once, so invoke always rejects on a page without
  // it. Arguments that JSON cannot encode reject with the error's message, and a non-string answer
  // settles as null.
  return R"JS((() => {
  if (window.__VELTO_IPC__) return;
  const handler = window.webkit?.messageHandlers?.velto;
  const text = (error) => (error instanceof Error ? error.message : String(error));
  const invoke = (cmd, args = {}) => {
    if (!handler) return Promise.reject("IPC is not available in this page");
    let message;
    try {
      message = JSON.stringify({ cmd, args });
    } catch (error) {
      return Promise.reject(text(error));
    }
    return handler.postMessage(message).then(
      (answer) => (typeof answer === "string" ? JSON.parse(answer) : null),
      (error) => Promise.reject(text(error)));
  };
  Object.defineProperty(window, "__VELTO_IPC__", {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
  });
})();)JS";
}

}  // namespace velto::webview
