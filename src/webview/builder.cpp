// Builder registration; build() lives with the backend.
#include "webview/builder.h"

namespace velto::webview {

Builder& Builder::plugin(std::shared_ptr<Plugin> p) {
  plugins.push_back(std::move(p));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler h) {
  handler = std::move(h);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_hook = std::move(hook);
  return *this;
}

}  // namespace velto::webview
