// Opening addresses and revealing files through GIO and the session bus.
#include "webview/gtk/system_opener.h"

#include <gio/gio.h>

#include <memory>

namespace velto::webview::gtk {
namespace {

// Turns a GError into its message and frees it; a null error means success, so it returns nullopt.
std::optional<std::string> take_error(GError* error) {
  if (!error) return std::nullopt;
  std::string message = error->message;
  g_error_free(error);
  return message;
}

}  // namespace

std::optional<std::string> GioOpener::open_url(const std::string& url) {
  GError* error = nullptr;
  g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
  return take_error(error);
}

std::optional<std::string> GioOpener::reveal_item(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  // A missing path is reported before any bus call is made.
  if (!g_file_query_exists(file, nullptr)) {
    g_object_unref(file);
    return "no such file or directory";
  }
  char* uri = g_file_get_uri(file);
  GError* error = nullptr;
  // If the session bus is unavailable, or ShowItems fails or times out after 5000 ms, control
  // falls through to opening the containing folder.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus) {
    const char* uris[] = {uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (reply) {
      g_variant_unref(reply);
      g_free(uri);
      g_object_unref(file);
      return std::nullopt;
    }
  }
  // The bus error is dropped so error is null again for the fallback launch; only the fallback's
  // failure is reported.
  if (error) g_clear_error(&error);
  g_free(uri);
  GFile* parent = g_file_get_parent(file);
  g_object_unref(file);
  // The filesystem root has no parent.
  if (!parent) return "the item has no containing folder";
  char* parent_uri = g_file_get_uri(parent);
  g_object_unref(parent);
  g_app_info_launch_default_for_uri(parent_uri, nullptr, &error);
  g_free(parent_uri);
  return take_error(error);
}

}  // namespace velto::webview::gtk
