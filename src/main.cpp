// The program's entry: the logger, the start lines, and the application assembled on the
// web-view framework with the session core's command handler and setup hook.
#include "app/commands.h"
#include "context/context.h"
#include "log/debug_text.h"
#include "log/log.h"
#include "updater/check.h"
#include "webview/builder.h"
#include "webview/startup.h"

#include <string>
#include <vector>

namespace velto {
namespace {

// Answers a page call through the session core's dispatcher.
bool invoke_handler(const webview::Invoke& call) {
  return app::invoke_handler(call.command, call.args, [call](app::CommandReply reply) {
    if (reply.ok) {
      call.resolve(std::move(reply.text));
    } else {
      call.reject(std::move(reply.text));
    }
  });
}

std::optional<std::string> setup_hook(webview::Application& application) {
  app::setup_hook(application.handle(),
                  [](app::AppHandle& handle) { updater::check_for_updates(handle); });
  return std::nullopt;
}

// The library's start function: does not return.
[[noreturn]] void run() {
  log::get("velto_diagnostic_lib").info("Initializing the application");
  webview::Builder builder;
  builder.plugin(webview::opener_plugin()).invoke_handler(&invoke_handler).setup(&setup_hook);
  webview::build_and_run(std::move(builder), [] {
    return context::build_context(context::AssetTable(context::embedded_assets()));
  });
}

}  // namespace
}  // namespace velto

int main(int argc, char** argv) {
  velto::webview::run_startup([argc, argv] {
    velto::log::init_from_env();
    std::vector<std::string> args(argv, argv + argc);
    auto& logger = velto::log::get("velto_diagnostic");
    logger.info("Starting Velto Diagnostic, args: {}", velto::log::debug_list(args));
    logger.info("Running the application on the web-view framework");
    velto::run();
  });
}
