// The desktop's default handlers (GIO) for the link opener.
#pragma once

#include "webview/opener.h"

namespace velto::webview::gtk {

class GioOpener : public SystemOpener {
 public:
  std::optional<std::string> open_url(const std::string& url) override;
  // Asks the file manager to show the item (org.freedesktop.FileManager1), else opens the
  // folder that holds it.
  std::optional<std::string> reveal_item(const std::string& path) override;
};

}  // namespace velto::webview::gtk
