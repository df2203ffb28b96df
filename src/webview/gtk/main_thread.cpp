// g_main_context_invoke with an owned closure.
#include "webview/gtk/main_thread.h"

#include <glib.h>

namespace velto::webview::gtk {

void run_on_main(std::function<void()> fn) {
  // GLib passes only a pointer, so the closure is boxed. The destroy notify deletes it after its
  // single run, or when the source is dropped without running.
  auto* boxed = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace velto::webview::gtk
