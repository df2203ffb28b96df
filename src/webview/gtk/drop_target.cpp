// GTK's drag-destination signals on the web view, answered before WebKit's own handlers.
#include "webview/gtk/drop_target.h"

#include <string_view>

namespace velto::webview::gtk {
namespace {

// One heap object per view, shared by all four signal handlers as their user data and owned by the
// view's object data, which frees it through forget.
struct DropTarget {
  GtkWidget* view;
  std::function<void(const DragEvent&)> emit;
  DragTracker tracker;
  // Id of the queued idle flush, or 0 when none is pending; flush_leave resets it and forget
  // removes a pending source, so the idle callback does not outlive the target.
  guint leave_source = 0;
};

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers_uri_list(GdkDragContext* context) {
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list()) return true;
  }
  return false;
}

PhysicalPosition physical(GtkWidget* view, gint x, gint y) {
  const int scale = gtk_widget_get_scale_factor(view);
  return {x * scale, y * scale};
}

// Emits the step's events in order, then finishes the drop if asked. When paths are wanted, it
// either requests the uri-list data (the answer arrives later in on_data_received) or feeds an
// empty path list straight back to the tracker and applies that step.
void apply(DropTarget* target, GdkDragContext* context, guint time, const DragStep& step) {
  for (const auto& event : step.events) target->emit(event);
  if (step.drop_done) gtk_drag_finish(context, TRUE, FALSE, time);
  if (!step.fetch_paths) return;
  // A drag of text or of anything but files carries no paths.
  if (offers_uri_list(context)) {
    gtk_drag_get_data(target->view, context, uri_list(), time);
  } else {
    apply(target, context, time, target->tracker.paths_arrived({}));
  }
}

gboolean on_motion(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time,
                   gpointer data) {
  auto* target = static_cast<DropTarget*>(data);
  apply(target, context, time, target->tracker.motion(physical(view, x, y)));
  // Every drag is answered as a copy; returning TRUE marks the motion handled, so the emission
  // stops before the view's own handler.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean on_drop(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time,
                 gpointer data) {
  auto* target = static_cast<DropTarget*>(data);
  apply(target, context, time, target->tracker.drop(physical(view, x, y)));
  return TRUE;
}

void on_data_received(GtkWidget* view, GdkDragContext* context, gint, gint,
                      GtkSelectionData* selection, guint, guint time, gpointer data) {
  // This signal returns nothing, so emission is stopped explicitly to keep the view's own handler
  // from receiving the data.
  g_signal_stop_emission_by_name(view, "drag-data-received");
  auto* target = static_cast<DropTarget*>(data);
  const guchar* bytes = gtk_selection_data_get_data(selection);
  const gint length = gtk_selection_data_get_length(selection);
  std::string_view text;
  // A failed transfer (null data or a length of -1) leaves text empty, so the tracker still gets
  // an answer: an empty path list.
  if (bytes && length > 0) {
    text = std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  }
  apply(target, context, time, target->tracker.paths_arrived(paths_from_uri_list(text)));
}

// Runs once from idle. Clearing the id first lets a later leave queue a fresh flush.
gboolean flush_leave(gpointer data) {
  auto* target = static_cast<DropTarget*>(data);
  target->leave_source = 0;
  for (const auto& event : target->tracker.flush_leave().events) target->emit(event);
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* view, GdkDragContext*, guint, gpointer data) {
  g_signal_stop_emission_by_name(view, "drag-leave");
  auto* target = static_cast<DropTarget*>(data);
  target->tracker.leave();
  // GTK leaves just before it drops; the drop comes within the same event.
  if (!target->leave_source) target->leave_source = g_idle_add(&flush_leave, target);
}

void forget(gpointer data) {
  auto* target = static_cast<DropTarget*>(data);
  // A pending idle source holds the raw pointer, so it is removed before the target is deleted.
  if (target->leave_source) g_source_remove(target->leave_source);
  delete target;
}

}  // namespace

// The view's "velto-drop-target" data owns the target; the handlers hold only its raw pointer.
void take_file_drops(GtkWidget* view, std::function<void(const DragEvent&)> emit) {
  auto* target = new DropTarget{view, std::move(emit), {}, 0};
  g_object_set_data_full(G_OBJECT(view), "velto-drop-target", target, &forget);
  g_signal_connect(view, "drag-motion", G_CALLBACK(&on_motion), target);
  g_signal_connect(view, "drag-drop", G_CALLBACK(&on_drop), target);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(&on_data_received), target);
  g_signal_connect(view, "drag-leave", G_CALLBACK(&on_leave), target);
}

}  // namespace velto::webview::gtk
