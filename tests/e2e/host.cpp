// A program on the web-view framework for the window tests: the real window, the real
// context data, a test page that exercises the commands, and a link opener that records
// instead of launching anything.
//
//   e2e_host page <foreign-url> <elsewhere-url>
//                                 open the window at the foreign page, which goes on to the
//                                 test page; reports go to standard output
//   e2e_host fail-context         the context builder panics: exit status 101, no window
//   e2e_host fail-build           a plug-in throws while the application is built: 101
//   e2e_host fail-setup           the setup hook throws on the main thread: 101
#include "context/context.h"
#include "log/log.h"
#include "webview/builder.h"
#include "webview/opener.h"
#include "webview/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

void print_line(const std::string& line) {
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

class RecordingOpener : public velto::webview::SystemOpener {
 public:
  std::optional<std::string> open_url(const std::string& url) override {
    print_line("E2E-OPENED " + url);
    return std::nullopt;
  }
  std::optional<std::string> reveal_item(const std::string& path) override {
    print_line("E2E-REVEALED " + path);
    return std::nullopt;
  }
};

std::shared_ptr<velto::app::AppHandle> g_handle;
std::string g_foreign_url;
std::string g_elsewhere_url;  // where the test page tries to go

// The page waits here while the test takes its screenshot; a line on standard input lets
// it go on.
void answer_after_input_line(velto::webview::Invoke call) {
  std::thread([call] {
    char line[64];
    bool got = std::fgets(line, sizeof line, stdin) != nullptr;
    call.resolve(got ? "true" : "false");
  }).detach();
}

bool handle_call(const velto::webview::Invoke& call) {
  if (call.command == "e2e_config") {
    call.resolve(nlohmann::json{{"elsewhere", g_elsewhere_url}}.dump());
    return true;
  }
  if (call.command == "e2e_report") {
    print_line("E2E-REPORT " + call.args.dump());
    call.resolve("null");
    return true;
  }
  if (call.command == "e2e_hold") {
    print_line("E2E-HOLD " + call.args.dump());
    answer_after_input_line(call);
    return true;
  }
  if (call.command == "e2e_emit") {
    // Emitted from another thread, as the program's tasks do.
    std::thread([call] {
      bool sent = g_handle->emit("e2e-ping", R"({"from":"native","n":1})");
      call.resolve(sent ? "true" : "false");
    }).detach();
    return true;
  }
  return false;
}

// Throws while the builder sets up the page's scripts.
class ThrowingPlugin : public velto::webview::Plugin {
 public:
  std::string name() const override { return "throwing"; }
  std::string init_script() const override {
    throw std::runtime_error("plug-in script unavailable");
  }
  bool handle(std::string_view, const velto::webview::Invoke&,
              const velto::webview::PluginEnv&) override {
    return false;
  }
};

velto::context::Context test_context() {
  auto context =
      velto::context::build_context(velto::context::AssetTable(velto::context::embedded_assets()));
  if (!g_foreign_url.empty()) context.config.windows.at(0).url = g_foreign_url;
  return context;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: e2e_host page <foreign-url> <elsewhere-url> | fail-context | "
                 "fail-build | fail-setup\n");
    return 2;
  }
  // The test follows the window's decisions in the framework's log.
  velto::log::init_from_env();
  const std::string mode = argv[1];
  velto::webview::run_startup([&] {
    velto::webview::Builder builder;
    builder
        .plugin(std::make_shared<velto::webview::OpenerPlugin>(std::make_shared<RecordingOpener>()))
        .invoke_handler(&handle_call)
        .setup([mode](velto::webview::Application& app) -> std::optional<std::string> {
          if (mode == "fail-setup") throw std::runtime_error("setup went wrong");
          g_handle = app.handle();
          app.listen("e2e-ping", [](const velto::webview::NativeEvent& event) {
            print_line("E2E-NATIVE " + event.name + " " + event.payload_json);
          });
          return std::nullopt;
        });
    if (mode == "page" && argc == 4) {
      g_foreign_url = argv[2];
      g_elsewhere_url = argv[3];
      velto::webview::build_and_run(std::move(builder), &test_context);
    }
    if (mode == "fail-context") {
      velto::webview::build_and_run(std::move(builder), []() -> velto::context::Context {
        throw std::runtime_error("invalid package version");
      });
    }
    if (mode == "fail-build") {
      builder.plugin(std::make_shared<ThrowingPlugin>());
      velto::webview::build_and_run(std::move(builder), &test_context);
    }
    if (mode == "fail-setup") velto::webview::build_and_run(std::move(builder), &test_context);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    std::exit(2);
  });
}
