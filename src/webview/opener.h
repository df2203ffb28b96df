// The link-opener plug-in: its page script turns qualifying link clicks into calls that
// open the address with the system's default handler; its commands open a URL (within the
// plug-in's URL scope) and reveal an item in the file manager.
#pragma once

#include "webview/plugin.h"

#include <memory>
#include <optional>
#include <string>

namespace velto::webview {

// The desktop side: default handlers and the file manager. Errors are returned as text.
class SystemOpener {
 public:
  virtual ~SystemOpener() = default;
  virtual std::optional<std::string> open_url(const std::string& url) = 0;
  virtual std::optional<std::string> reveal_item(const std::string& path) = 0;
};

class OpenerPlugin : public Plugin {
 public:
  explicit OpenerPlugin(std::shared_ptr<SystemOpener> system) : system_(std::move(system)) {}

  std::string name() const override { return "opener"; }
  std::string init_script() const override;
  bool handle(std::string_view command, const Invoke& call, const PluginEnv& env) override;

 private:
  std::shared_ptr<SystemOpener> system_;
};

}  // namespace velto::webview
