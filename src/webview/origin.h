// Which page origins may call commands: the asset protocol's, and in a development build the
// development server's. Compared exactly (scheme, host and port), never by prefix or suffix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velto::webview {

class OriginPolicy {
 public:
  explicit OriginPolicy(std::vector<std::string> allowed) : allowed_(std::move(allowed)) {}

  // The policy of this build: the asset origin, plus the development server when the build
  // loads the page from it.
  static OriginPolicy for_build(std::string_view dev_server_url);

  // uri: the address of the calling page. False for anything that does not parse.
  bool allows(std::string_view uri) const;
  const std::vector<std::string>& allowed() const { return allowed_; }

 private:
  std::vector<std::string> allowed_;  // "scheme://host[:port]"
};

}  // namespace velto::webview
