// The GTK 3 + WebKitGTK backend: the one window with its web view, the asset protocol, the
// IPC message handler, event delivery and the application handle.
#include "context/url.h"
#include "log/log.h"
#include "webview/asset_protocol.h"
#include "webview/bridge_script.h"
#include "webview/builder.h"
#include "webview/gtk/drop_target.h"
#include "webview/gtk/main_thread.h"
#include "webview/gtk/system_opener.h"
#include "webview/router.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <memory>

namespace velto::webview {
namespace {

// All backend logging goes through the velto_webview logger.
spdlog::logger& logger() { return log::get("velto_webview"); }

// Every spdlog logger and all stdio streams are flushed first, because _exit skips destructors,
// atexit handlers and stdio buffers.
[[noreturn]] void end_process(int code) {
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
  std::fflush(nullptr);
  // Worker threads may be mid-task; nothing of theirs must run during teardown.
  _exit(code);
}

// Answers one script message; the reply may come from any thread.
class ReplyResolver : public InvokeResolver {
 public:
  // The resolver takes its own references to the reply and the JS context, so both stay valid
  // however long the resolver is held after the signal handler returns.
  ReplyResolver(WebKitScriptMessageReply* reply, JSCContext* js, std::string command)
      : reply_(webkit_script_message_reply_ref(reply)),
        js_(JSC_CONTEXT(g_object_ref(js))),
        command_(std::move(command)) {}

  ~ReplyResolver() override {
    // A call released without resolve or reject still gets an error that names the command, so the
    // page's waiting call settles.
    if (!answered_.exchange(true)) {
      send(false, "command " + command_ + " ended without an answer");
    }
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* js = js_;
    // The final unrefs are posted to the main thread, where the WebKit objects are used, because
    // the last owner of the resolver may release it on another thread.
    gtk::run_on_main([reply, js] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  }

  // answered_ lets only the first of resolve, reject and the destructor's fallback send anything;
  // later answers from any thread are ignored.
  void resolve(std::string result_json) override {
    if (!answered_.exchange(true)) send(true, std::move(result_json));
  }
  void reject(std::string message) override {
    if (answered_.exchange(true)) return;
    logger().debug("ipc {} rejected: {}", command_, message);
    send(false, std::move(message));
  }

 private:
  // Each send takes its own references for the posted task, so the task stays valid whenever the
  // resolver itself is destroyed.
  void send(bool ok, std::string text) {
    WebKitScriptMessageReply* reply = webkit_script_message_reply_ref(reply_);
    JSCContext* js = JSC_CONTEXT(g_object_ref(js_));
    gtk::run_on_main([reply, js, ok, text = std::move(text)] {
      if (ok) {
        // A success reaches the page as a JS string that holds the JSON text; a failure reaches it
        // as an error message.
        JSCValue* value = jsc_value_new_string(js, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(reply, text.c_str());
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
  std::string command_;
  std::atomic<bool> answered_{false};
};

// Settles the framework's own opener calls, made for the navigations the window refuses.
class LoggedResolver : public InvokeResolver {
 public:
  // The resolver only logs the outcome; nothing waits on these calls.
  explicit LoggedResolver(std::string url) : url_(std::move(url)) {}
  void resolve(std::string) override { logger().debug("{} handed to the opener", url_); }
  void reject(std::string message) override { logger().debug("{} not opened: {}", url_, message); }

 private:
  std::string url_;
};

// An action without a request URI gives an empty string.
std::string target_of(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri ? uri : "";
}

class GtkApp;

// What outlives the window for the tasks' handles.
struct Shared {
  // Emits from task handles reach this registry, even after the GtkApp has stopped running.
  EventRegistry events;
  // Cleared when the main loop ends; checked both when an emit is made and again on the main
  // thread.
  std::atomic<bool> alive{true};
  GtkApp* app = nullptr;  // main thread only, while alive
};

class Handle : public app::AppHandle {
 public:
  // Each copy of the handle keeps Shared alive, not the GtkApp.
  explicit Handle(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  bool emit(std::string_view event, std::string payload_json) override;
  // Ends the process at once from any thread, without leaving the main loop.
  void request_exit(int code) override { end_process(code); }

 private:
  std::shared_ptr<Shared> shared_;
};

class GtkApp : public App {
 public:
  GtkApp(context::Context context, Builder builder)
      : context_(std::move(context)),
        builder_(std::move(builder)),
        shared_(std::make_shared<Shared>()),
        handle_(std::make_shared<Handle>(shared_)) {
    // The back pointer lets queued emits reach the app; run clears it once the loop ends.
    shared_->app = this;
  }

  std::optional<std::string> create();
  [[noreturn]] void run() override;

  std::shared_ptr<app::AppHandle> handle() override { return handle_; }
  std::uint64_t listen(std::string event, NativeListener listener) override {
    return shared_->events.listen_native(std::move(event), std::move(listener));
  }

  // Main thread.
  void deliver(EventRegistry::Emission emission) {
    // This backend has one web view, so scripts for any other label are dropped.
    for (const auto& delivery : emission.scripts) {
      if (delivery.webview_label != label_) continue;
      logger().debug("event {} delivered to a listener of {}", delivery.event,
                     delivery.webview_label);
      // The delivery script runs with no result callback, so errors in the page are not reported
      // back.
      webkit_web_view_evaluate_javascript(webview_, delivery.script.c_str(), -1, nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
    // Native listeners run synchronously on the main thread, after the page scripts, in the order
    // they were collected.
    for (const auto& [listener, event] : emission.native) listener(event);
  }
  EventRegistry& events() { return shared_->events; }

 private:
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer data);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer data);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data);
  std::optional<WindowState> window_state(std::string_view label) const;
  std::string start_url() const;
  // What would have taken the page's place goes to the link opener instead, whose scope lets
  // only web, mail and phone addresses through.
  void refuse_navigation(WebKitNavigationAction* action);

  context::Context context_;
  Builder builder_;
  std::shared_ptr<Shared> shared_;
  // The application's one handle; tasks get copies of it.
  std::shared_ptr<app::AppHandle> handle_;
  std::unique_ptr<Router> router_;
  // Where the window's frames may go: the page it opened at and the origins that may call
  // commands.
  OriginPolicy navigable_{{}};
  // label_ names both the window and its web view.
  std::string label_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* webview_ = nullptr;
  // The pixbuf wraps the configuration's pixel buffer without copying it.
  GdkPixbuf* icon_ = nullptr;
};

bool Handle::emit(std::string_view event, std::string payload_json) {
  // After shutdown, nothing is queued, and the caller gets false.
  if (!shared_->alive) return false;
  // The payload goes into a script verbatim, so it must be one JSON value and nothing else.
  if (!nlohmann::json::accept(payload_json)) {
    logger().warn("event {} not sent: its payload is not one JSON value", event);
    return false;
  }
  // Emits may come from any thread; the broadcast is gathered and delivered on the main thread.
  gtk::run_on_main(
      [shared = shared_, name = std::string(event), payload = std::move(payload_json)] {
        // The loop may end between queuing and running, so the alive flag and the back pointer are
        // checked again here.
        if (!shared->alive || !shared->app) return;
        shared->app->deliver(shared->events.broadcast(name, payload));
      });
  return true;
}

std::string GtkApp::start_url() const {
#ifdef VELTO_DEV_SERVER
  // A dev-server build always loads the root of the dev server's origin, whatever path its URL
  // has.
  return context_.config.build.dev_url.origin() + "/";
#else
  const std::string& page = context_.config.windows.at(0).url;
  // An address of its own is opened as it is; anything else names an application asset.
  if (auto url = context::parse_url(page); url && !url->host.empty()) return page;
  return asset_url(page);
#endif
}

std::optional<std::string> GtkApp::create() {
  // This is checked before anything else, so windows.at(0) in start_url always finds a window.
  if (context_.config.windows.empty()) return "the configuration has no window";
  const context::WindowConfig& config = context_.config.windows.front();
  label_ = config.label;
  // Each failure text goes back to build, which then drops the partly built app.
  if (!gtk_init_check(nullptr, nullptr)) return "failed to initialize GTK (no display?)";

  CoreEnv core;
  core.context = &context_;
  core.events = &shared_->events;
  // These callbacks capture this, so the router must not outlive the GtkApp.
  core.deliver = [this](EventRegistry::Emission emission) { deliver(std::move(emission)); };
  core.window = [this](std::string_view label) { return window_state(label); };
  core.window_labels = [this] { return std::vector<std::string>{label_}; };
  OriginPolicy origins = OriginPolicy::for_build(context::DEV_SERVER_URL);
  const std::string url = start_url();
  // This is read before origins is moved into the router. Frames may go to every origin allowed to
  // call commands, plus the start page's own origin.
  std::vector<std::string> navigable = origins.allowed();
  if (auto start = context::parse_url(url)) navigable.push_back(start->origin());
  navigable_ = OriginPolicy(std::move(navigable));
  router_ = std::make_unique<Router>(context_, std::move(origins), builder_.plugins,
                                     builder_.handler, std::move(core));

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window_) return "failed to create the window";
  gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(config.width),
                              static_cast<int>(config.height));
  // Hints are set only when a minimum is configured; an unset side counts as 0.
  if (config.min_width || config.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = static_cast<int>(config.min_width.value_or(0));
    geometry.min_height = static_cast<int>(config.min_height.value_or(0));
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), config.decorations);
  gtk_window_set_deletable(GTK_WINDOW(window_), config.closable);
  gtk_window_set_position(GTK_WINDOW(window_),
                          config.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_keep_above(GTK_WINDOW(window_), config.always_on_top);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), config.skip_taskbar);
  if (const context::Icon* icon = context_.default_window_icon) {
    // RGBA with 8 bits per sample and a row stride of width times 4. No destroy function is given,
    // so icon->rgba must outlive the pixbuf.
    icon_ = gdk_pixbuf_new_from_data(icon->rgba, GDK_COLORSPACE_RGB, TRUE, 8,
                                     static_cast<int>(icon->width), static_cast<int>(icon->height),
                                     static_cast<int>(icon->width * 4), nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window_), icon_);
  }
  // Closing the window ends gtk_main, and run then ends the process.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }),
                   nullptr);

  WebKitWebContext* web_context = webkit_web_context_new();
  // The asset scheme is served by on_asset_request, with this as user data, on a web context used
  // only by this web view.
  webkit_web_context_register_uri_scheme(web_context, ASSET_SCHEME, &GtkApp::on_asset_request, this,
                                         nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content, IPC_HANDLER_NAME, nullptr)) {
    return "failed to register the IPC message handler";
  }
  // The signal's detail must be the registered handler's name, or no message reaches
  // on_script_message.
  g_signal_connect(content, "script-message-with-reply-received::velto",
                   G_CALLBACK(&GtkApp::on_script_message), this);
  auto add_script = [&](const std::string& source) {
    // A plug-in without an init script adds nothing.
    if (source.empty()) return;
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  // The IPC bridge is added first, so later plug-in scripts run after it.
  add_script(ipc_bridge_script());
  for (const auto& plugin : builder_.plugins) add_script(plugin->init_script());

  webview_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                          "user-content-manager", content, nullptr));
  // The web view holds its own references to the context and the content manager, so these are
  // released now.
  g_object_unref(web_context);
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(webview_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  g_signal_connect(webview_, "load-changed", G_CALLBACK(&GtkApp::on_load_changed), this);
  g_signal_connect(webview_, "decide-policy", G_CALLBACK(&GtkApp::on_decide_policy), this);
  g_signal_connect(webview_, "create", G_CALLBACK(&GtkApp::on_create), this);
  if (config.drag_drop_enabled) {
    // Drag events go to every listener of their name, page and native alike, through the same
    // deliver path as other events.
    gtk::take_file_drops(GTK_WIDGET(webview_), [this](const DragEvent& event) {
      deliver(shared_->events.broadcast(event.name, event.payload_json));
    });
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webview_));
  logger().debug("loading {}", url);
  // Loading starts here; the window itself is shown only in run.
  webkit_web_view_load_uri(webview_, url.c_str());
  return std::nullopt;
}

void GtkApp::run() {
  const context::WindowConfig& config = context_.config.windows.front();
  // Maximize and fullscreen are requested before the window is shown, so it first appears in that
  // state.
  if (config.maximized) gtk_window_maximize(GTK_WINDOW(window_));
  if (config.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window_));
  if (config.visible) gtk_widget_show_all(window_);
  if (builder_.setup_hook) {
    // A setup failure is printed and ends the process with code 101, without entering the main
    // loop.
    if (auto error = builder_.setup_hook(*this)) {
      std::fprintf(stderr, "error while running the application: %s\n", error->c_str());
      end_process(101);
    }
  }
  gtk_main();
  // gtk_main returns once the window is destroyed. From then on, queued emits see alive as false
  // and do nothing.
  shared_->alive = false;
  shared_->app = nullptr;
  end_process(0);
}

void GtkApp::on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  // data is the GtkApp passed when the scheme was registered.
  auto* self = static_cast<GtkApp*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto parsed = context::parse_url(uri ? uri : "");
  std::optional<AssetResponse> response;
  // Everything is served from one host, so the page's origin is that host.
  if (parsed && parsed->host == ASSET_HOST) {
    response = serve_asset(self->context_.assets, webkit_uri_scheme_request_get_path(request));
  }
  // A wrong host, an unparsable URI and an asset that serve_asset does not find all end as a
  // not-found error.
  if (!response) {
    logger().debug("asset not found: {}", uri ? uri : "");
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri ? uri : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  logger().debug("asset {} -> {} ({}, {} bytes)", uri, response->path, response->mime_type,
                 response->body.size());
  // The body moves into a heap vector that the GBytes frees when its last reference goes, so no
  // copy is made and the stream can outlive this handler.
  auto* body = new std::vector<std::uint8_t>(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(reply, 200, "OK");
  webkit_uri_scheme_response_set_content_type(reply, response->mime_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, reply);
  // The response keeps the stream and the stream keeps the bytes, so these unrefs drop only this
  // handler's references.
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean GtkApp::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                   WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  // The origin checked is the web view's current main-frame address.
  const char* uri = webkit_web_view_get_uri(self->webview_);
  std::string page = uri ? uri : "";
  // The sender first: nothing a document of another origin sends is even read.
  if (!self->router_->allows_origin(page)) {
    logger().debug("ipc message from {} refused", page);
    std::string error = "IPC messages are not allowed from origin " + page;
    // A refused origin is answered at once, without parsing the message.
    webkit_script_message_reply_return_error_message(reply, error.c_str());
    return TRUE;
  }
  std::string text;
  // A message that is not a JS string leaves text empty, and parse_ipc_message then judges that
  // empty text.
  if (jsc_value_is_string(value)) {
    char* chars = jsc_value_to_string(value);
    if (chars) text = chars;
    g_free(chars);
  }
  auto parsed = parse_ipc_message(text);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    // A malformed message is answered with the parser's error text, and no command runs.
    webkit_script_message_reply_return_error_message(reply, error->c_str());
    return TRUE;
  }
  auto& message = std::get<IpcMessage>(parsed);
  logger().debug("ipc {} from {}", message.command, page);
  // The window label and the web view label are both label_, because the one window holds the one
  // web view.
  Invoke call{
      message.command, std::move(message.args), self->label_, self->label_,
      std::make_shared<ReplyResolver>(reply, jsc_value_get_context(value), message.command)};
  self->router_->dispatch(page, call);
  // TRUE tells WebKit that the reply will be given, here by the resolver, possibly later and from
  // another thread.
  return TRUE;
}

void GtkApp::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  // A new document has its own handler ids; the old page's listeners are gone with it.
  if (event == WEBKIT_LOAD_COMMITTED) self->shared_->events.forget_webview(self->label_);
  if (event == WEBKIT_LOAD_FINISHED) {
    const char* uri = webkit_web_view_get_uri(self->webview_);
    logger().debug("page loaded: {}", uri ? uri : "");
  }
}

gboolean GtkApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  // Navigation and new-window requests are checked here. Returning FALSE leaves the decision to
  // WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // The window shows the page and nothing else, and opens no second window.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        self->navigable_.allows(target_of(action))) {
      return FALSE;
    }
    // Ignoring the request stops the navigation; the address is then offered to the opener
    // instead.
    webkit_policy_decision_ignore(decision);
    self->refuse_navigation(action);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  // The main frame's own document is not checked here; its navigations were decided above.
  if (webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  // A frame inside the page shares the message handler; only frames of an allowed origin
  // may load, so no foreign document sits in a frame of ours.
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
  const char* uri = webkit_uri_request_get_uri(request);
  // Subframe responses load only from origins that the router allows to call commands.
  if (!self->router_ || self->router_->allows_origin(uri ? uri : "")) return FALSE;
  logger().debug("blocked frame from {}", uri ? uri : "");
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* GtkApp::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  // window.open() asks for a new view here without a policy decision first.
  static_cast<GtkApp*>(data)->refuse_navigation(action);
  // Returning no widget means no new view is created.
  return nullptr;
}

void GtkApp::refuse_navigation(WebKitNavigationAction* action) {
  std::string url = target_of(action);
  logger().debug("navigation to {} refused", url);
  // The same way as the page's own call, so the opener's grant and scope decide.
  const char* uri = webkit_web_view_get_uri(webview_);
  // The call goes through the router with the current page as its origin, so the access check on
  // opener's open_url decides, just as it does for a call from the page.
  Invoke call{"plugin:opener|open_url", nlohmann::json{{"url", url}}, label_, label_,
              std::make_shared<LoggedResolver>(url)};
  router_->dispatch(uri ? uri : "", call);
}

std::optional<WindowState> GtkApp::window_state(std::string_view label) const {
  // Only the one window's label has a snapshot, and none exists before the widget does.
  if (label != label_ || !window_) return std::nullopt;
  GtkWindow* window = GTK_WINDOW(window_);
  WindowState state;
  state.label = label_;
  const char* title = gtk_window_get_title(window);
  state.title = title ? title : "";
  // GTK gives logical sizes and positions, which are multiplied here by the integer scale: an 800
  // by 600 window at scale 2 gives 1600 by 1200.
  int scale = gtk_widget_get_scale_factor(window_);
  state.scale_factor = scale;
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  state.inner_size = {static_cast<std::uint32_t>(width * scale),
                      static_cast<std::uint32_t>(height * scale)};
  // Before the window is realized there are no frame extents, so the outer size stays equal to the
  // inner size.
  state.outer_size = state.inner_size;
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (gdk) {
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    state.inner_position = {x * scale, y * scale};
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    // The outer position and size include the window manager's frame.
    state.outer_position = {frame.x * scale, frame.y * scale};
    state.outer_size = {static_cast<std::uint32_t>(frame.width * scale),
                        static_cast<std::uint32_t>(frame.height * scale)};
    GdkWindowState flags = gdk_window_get_state(gdk);
    state.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
    state.minimized = flags & GDK_WINDOW_STATE_ICONIFIED;
    state.maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
    state.always_on_top = flags & GDK_WINDOW_STATE_ABOVE;
  }
  state.focused = gtk_window_is_active(window);
  state.decorated = gtk_window_get_decorated(window);
  state.resizable = gtk_window_get_resizable(window);
  // Maximizable has no GTK query of its own here, so it follows resizable.
  state.maximizable = state.resizable;
  state.closable = gtk_window_get_deletable(window);
  state.visible = gtk_widget_get_visible(window_);
  state.enabled = gtk_widget_get_sensitive(window_);
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  // The theme is always dark or light, read from GTK's prefer-dark setting; it is never null on
  // this backend.
  state.theme = dark ? "dark" : "light";
  return state;
}

}  // namespace

std::variant<std::unique_ptr<App>, std::string> Builder::build(context::Context context) {
  // *this is moved into the app, so the builder is left moved-from after the call.
  auto app = std::make_unique<GtkApp>(std::move(context), std::move(*this));
  // On failure, the GtkApp is destroyed and only the error text is returned.
  if (auto error = app->create()) return *error;
  return std::unique_ptr<App>(std::move(app));
}

std::shared_ptr<Plugin> opener_plugin() {
  // Each call builds a new opener plug-in with its own gtk::GioOpener.
  return std::make_shared<OpenerPlugin>(std::make_shared<gtk::GioOpener>());
}

}  // namespace velto::webview
