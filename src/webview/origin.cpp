// The origin check made before any command runs.
#include "webview/origin.h"

#include "context/url.h"
#include "webview/asset_protocol.h"

namespace velto::webview {

// The development server's origin is added only in builds defining VELTO_DEV_SERVER; an unparsable
// address is skipped, leaving the asset origin alone.
OriginPolicy OriginPolicy::for_build([[maybe_unused]] std::string_view dev_server_url) {
  std::vector<std::string> allowed{asset_origin()};
#ifdef VELTO_DEV_SERVER
  if (auto url = context::parse_url(dev_server_url)) allowed.push_back(url->origin());
#endif
  return OriginPolicy(std::move(allowed));
}

bool OriginPolicy::allows(std::string_view uri) const {
  auto url = context::parse_url(uri);
  // An address with no host is refused before any comparison.
  if (!url || url->host.empty()) return false;
  std::string origin = url->origin();
  for (const auto& allowed : allowed_) {
    if (origin == allowed) return true;
  }
  return false;
}

}  // namespace velto::webview
