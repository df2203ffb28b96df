// Handing work to the GTK main loop from any thread.
#pragma once

#include <functional>

namespace velto::webview::gtk {

// Runs fn on the main loop: at once when called on the main thread while it owns the loop,
// otherwise queued in call order.
void run_on_main(std::function<void()> fn);

}  // namespace velto::webview::gtk
