// Sets the logger up from the environment and writes one line per level and target.
#include "log/log.h"

int main() {
  velto::log::init_from_env();
  auto& app = velto::log::get("velto_diagnostic");
  auto& ws = velto::log::get("velto_diagnostic_lib::websocket");
  app.info("app info");
  app.debug("app debug");
  ws.warn("ws: warn");
  ws.debug("ws: debug");
  return 0;
}
