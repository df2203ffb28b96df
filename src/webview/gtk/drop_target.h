// The web view as the window's drop target: file drags become the framework's drag events
// and WebKit never sees them, so a drop cannot load the dropped file or link in place of the
// page.
#pragma once

#include "webview/drag_drop.h"

#include <gtk/gtk.h>

#include <functional>

namespace velto::webview::gtk {

// emit runs on the main thread, once per event.
void take_file_drops(GtkWidget* view, std::function<void(const DragEvent&)> emit);

}  // namespace velto::webview::gtk
