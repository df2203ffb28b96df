// The self-updater's one pass per start.
#pragma once

#include "app/app_handle.h"
#include "updater/settings.h"

namespace velto::updater {

// Checks the manifest once; when a higher signed version is on offer, writes it beside the
// executable, starts the swap script and asks the application to exit with code 0. Every
// outcome is a log line. Blocks for the whole pass (no time-outs): run it off the event loop.
void check_for_updates(app::AppHandle& app, const UpdaterSettings& settings);
void check_for_updates(app::AppHandle& app);

}  // namespace velto::updater
