// Link-opener commands and page script.
#include "webview/opener.h"

#include "webview/command_args.h"

namespace velto::webview {

// Only left clicks without meta or alt are taken, on HTML or SVG anchors, and only when the target
// is _blank or ctrl or shift is held. SVG links keep href and target in baseVal. Relative
// addresses resolve against the page, only http, https, mailto and tel are sent, and invoke
// failures are swallowed.
std::string OpenerPlugin::init_script() const {
  // Runs after the page's own handlers (bubble phase on window), so a click the page already
  // handled is left alone.
  return R"JS((() => {
  const schemes = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((el) => el instanceof HTMLAnchorElement || el instanceof SVGAElement);
    if (!link) return;
    const href = typeof link.href === "string" ? link.href : link.href && link.href.baseVal;
    if (!href) return;
    const target = typeof link.target === "string" ? link.target : link.target && link.target.baseVal;
    if (target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(href, window.location.href); } catch (_) { return; }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    window.__VELTO_IPC__?.invoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
  });
})();)JS";
}

// Each of the three commands is answered exactly once, whether resolved or rejected, and returns
// true; any other command returns false, so the framework rejects it as not found.
bool OpenerPlugin::handle(std::string_view command, const Invoke& call, const PluginEnv& env) {
  CommandArgs args(std::string(command), call.args);
  if (command == "open_url") {
    auto url = args.string("url");
    if (!url.ok()) {
      call.reject(url.error());
      return true;
    }
    // With no scope configured, every URL is refused.
    if (!env.scope || !context::url_in_scope(*env.scope, url.value())) {
      call.reject("Not allowed to open url " + url.value());
      return true;
    }
    if (auto error = system_->open_url(url.value())) {
      call.reject("Failed to open url " + url.value() + ": " + *error);
    } else {
      call.resolve("null");
    }
    return true;
  }
  if (command == "reveal_item_in_dir") {
    auto path = args.string("path");
    if (!path.ok()) {
      call.reject(path.error());
      return true;
    }
    // The opener's error text is appended, e.g. "Failed to reveal /x: no such file or directory".
    if (auto error = system_->reveal_item(path.value())) {
      call.reject("Failed to reveal " + path.value() + ": " + *error);
    } else {
      call.resolve("null");
    }
    return true;
  }
  if (command == "open_path") {
    // No path scope is configured, so no path may be opened.
    auto path = args.string("path");
    // A missing or invalid path argument rejects with the argument error instead.
    call.reject(path.ok() ? "Not allowed to open path " + path.value() : path.error());
    return true;
  }
  return false;
}

}  // namespace velto::webview
