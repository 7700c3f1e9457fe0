/*
 * Builds one GTK window around one WebKit view, with a content manager of its own into which two
 * packed scripts are injected at document start. Page messages on the channel arrive at
 * OnScriptMessage. Receive checks that the view shows a packed page, then sends each message by
 * its kind to the bridge or to this window's table of operations. Every message ends with its
 * reply settled on the UI thread. The signal handlers pass load, crash and destroy events to the
 * public callbacks. Once the GTK window is destroyed, window_ and view_ are null and every later
 * operation fails or does nothing. Dialogs made by ShowDialog own themselves and are deleted from
 * an idle callback after they hand their result to the owner's page.
 */
#include "ui/web_window.h"

#include <strings.h>

#include <array>
#include <string_view>
#include <utility>

#include "ui/js_values.h"
#include "ui/native_dialogs.h"
#include "ui/packed_picture.h"
#include "ui/pages_address.h"
#include "ui/scheme_handler.h"
#include "ui/ui_scripts.h"
#include "ui/ui_thread.h"

namespace orvanta {
namespace {

// bridge.js runs in the script world with this name, and the message handler is registered in that
// same world, so only that script can post on the channel.
constexpr const char* kWorld = "orvanta";
// The constructor also spells this channel name out as the signal detail "::orvanta", so the two
// must change together.
constexpr const char* kChannel = "orvanta";
constexpr std::string_view kAppPrefix = "this://app/";

// A null URI, as in a view that has not loaded anything yet, counts as not packed.
bool IsPackedAddress(const char* uri) {
  return uri != nullptr && g_ascii_strncasecmp(uri, kAppPrefix.data(), kAppPrefix.size()) == 0;
}

// Injects the packed script into the top frame at document start, into `world` when one is given
// and otherwise into the page's own world. An unknown name injects an empty source. The local
// reference is released once the manager has the script.
void AddScript(WebKitUserContentManager* content, const char* name, const char* world) {
  const std::string source = UiScript(name);
  WebKitUserScript* script =
      world != nullptr
          ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
          : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// A missing property or a value that is not a string, such as the number 3, gives an empty string.
// Receive then treats that as an unknown kind or name.
std::string TextProperty(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  return value && jsc_value_is_string(value.get()) != FALSE ? TextOf(value.get()) : std::string();
}

// Done returns the bridge's value to the page. The other two statuses reject the page's promise
// with different reasons.
void Settle(ScriptReply& reply, const BridgeOutcome& outcome) {
  switch (outcome.status) {
    case BridgeStatus::Done:
      reply.Return(outcome.value);
      break;
    case BridgeStatus::NotHandled:
      reply.Fail(kNotHandled);
      break;
    case BridgeStatus::Failed:
      reply.Fail(kFailed);
      break;
  }
}

// For example, x 10, y 20, width 700 and height 300 give {"x":10,"y":20,"width":700,"height":300}.
// StateJson relies on the text ending with '}'.
std::string RectJson(const WindowRect& rect) {
  return "{\"x\":" + std::to_string(rect.x) + ",\"y\":" + std::to_string(rect.y) +
         ",\"width\":" + std::to_string(rect.width) + ",\"height\":" + std::to_string(rect.height) + "}";
}

// Turns a dialog's close argument into JSON. Numbers and booleans pass through as their text,
// except NaN and the infinities, which JSON cannot hold: "-Infinity" contains "Infinity" and so
// becomes null. Text is quoted, and undefined or null give null.
std::string JsonOf(const ScriptArgument& argument) {
  switch (argument.Type()) {
    case ScriptArgument::Kind::Boolean:
    case ScriptArgument::Kind::Number:
      return argument.AsText() == "NaN" || argument.AsText().find("Infinity") != std::string::npos ? "null"
                                                                                                   : argument.AsText();
    case ScriptArgument::Kind::Text:
      return JsonStringOf(argument.AsText());
    case ScriptArgument::Kind::Undefined:
    case ScriptArgument::Kind::Null:
      break;
  }
  return "null";
}

}  // namespace

WebWindow::WebWindow(Engine& engine, ScriptBridge* bridge, TrayIcon* tray, WebWindow* owner)
    : engine_(engine),
      bridge_(bridge),
      tray_(tray),
      dialog_(owner != nullptr),
      content_(webkit_user_content_manager_new()) {
  WebKitUserContentManager* content = content_.get();
  // OnScriptMessage always returns TRUE, so WebKit counts every message on this channel as taken
  // by this handler.
  g_signal_connect(content, "script-message-with-reply-received::orvanta", G_CALLBACK(OnScriptMessage), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannel, kWorld);
  AddScript(content, "view.js", nullptr);
  AddScript(content, "bridge.js", kWorld);

  // A dialog shares its owner's web process; every window has its own content
  // manager, so a message always reaches the window it came from.
  GtkWidget* view = owner != nullptr
                        ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", owner->view_, "settings",
                                                  engine.Settings(), "user-content-manager", content, nullptr))
                        : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.Context(), "settings",
                                                  engine.Settings(), "user-content-manager", content, nullptr));
  // The window is undecorated because the page draws its own frame; startMove lets the page drag
  // the window.
  view_ = WEBKIT_WEB_VIEW(view);
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_title(window_, "Orvanta");
  gtk_window_set_default_size(window_, 700, 300);
  // A dialog is modal and transient for its owner and is destroyed along with it. That destruction
  // fires the dialog's own OnWindowDestroyed, so its reply is still answered.
  if (owner != nullptr && owner->window_ != nullptr) {
    gtk_window_set_transient_for(window_, owner->window_);
    gtk_window_set_modal(window_, TRUE);
    gtk_window_set_destroy_with_parent(window_, TRUE);
    gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_DIALOG);
  }
  gtk_container_add(GTK_CONTAINER(window_), view);
  gtk_widget_show(view);

  // Every handler gets `this` as its data, so the destructor and OnWindowDestroyed can disconnect
  // all of them with one call per object.
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(OnTitleChanged), this);
  g_signal_connect(view_, "close", G_CALLBACK(OnViewClose), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnProcessTerminated), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(OnWindowDestroyed), this);
}

// The content manager's handler is always disconnected, because content_ can outlive the GTK
// window. Disconnecting the view and window before destroying them keeps OnWindowDestroyed, and
// with it onDestroyed, from running out of the destructor.
WebWindow::~WebWindow() {
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

void WebWindow::Load(const std::string& address) {
  if (view_ != nullptr) {
    webkit_web_view_load_uri(view_, address.c_str());
  }
}

// Showing maps a window that was never shown, deiconifying brings back a minimized one, and
// presenting raises and focuses it.
void WebWindow::Present() {
  if (window_ != nullptr) {
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_deiconify(window_);
    gtk_window_present(window_);
  }
}

// Destroying the window runs OnWindowDestroyed and onDestroyed before this returns. The WebWindow
// object itself stays alive.
void WebWindow::Close() {
  if (window_ != nullptr) {
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

// Picks the window's monitor once the window is realized, otherwise the primary monitor, otherwise
// the first one. With no monitor at all, the result is the rectangle 0, 0, 0, 0.
WindowRect WebWindow::WorkArea() const {
  GdkDisplay* display = window_ != nullptr ? gtk_widget_get_display(GTK_WIDGET(window_)) : gdk_display_get_default();
  GdkWindow* surface = window_ != nullptr ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  GdkMonitor* monitor = surface != nullptr ? gdk_display_get_monitor_at_window(display, surface)
                                           : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  GdkRectangle area{0, 0, 0, 0};
  if (monitor != nullptr) {
    gdk_monitor_get_workarea(monitor, &area);
  }
  return {area.x, area.y, area.width, area.height};
}

// Resizes the window first and then moves it to the rectangle that CentredIn derives from the work
// area.
void WebWindow::PlaceCentred(int width, int height) {
  if (window_ == nullptr) {
    return;
  }
  const WindowRect rect = CentredIn(WorkArea(), width, height);
  gtk_window_resize(window_, rect.width, rect.height);
  gtk_window_move(window_, rect.x, rect.y);
}

// Receive refuses every message while the view shows anything but a packed page.
bool WebWindow::ShowsPackedPage() const {
  return view_ != nullptr && IsPackedAddress(webkit_web_view_get_uri(view_));
}

// The reply is shared because bridge callbacks and dialogs keep it alive after this returns.
gboolean WebWindow::OnScriptMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self) {
  try {
    static_cast<WebWindow*>(self)->Receive(message,
                                           std::make_shared<ScriptReply>(reply, jsc_value_get_context(message)));
  } catch (...) {
    // The reply rejected the page's promise when it went.
  }
  return TRUE;
}

// A message is an object with kind, name and args, plus origin for "frame". For example,
// {kind:"engine", name:"minimize", args:[]} goes to Operate. A non-object message, a page that is
// not packed, args that ArgumentsOf cannot convert, or any other kind are all rejected.
void WebWindow::Receive(JSCValue* message, ScriptReplyPtr reply) {
  if (jsc_value_is_object(message) == FALSE || !ShowsPackedPage()) {
    reply->Fail(kNotHandled);
    return;
  }
  const std::string kind = TextProperty(message, "kind");
  const std::string name = TextProperty(message, "name");
  GObjectPtr<JSCValue> list(jsc_value_object_get_property(message, "args"));
  std::optional<BridgeArguments> arguments = ArgumentsOf(list.get());
  const bool known = kind == "native" || kind == "frame" || kind == "engine";
  if (!arguments || !known) {
    reply->Fail(kNotHandled);
  } else if (kind == "native") {
    CallNative(name, std::move(*arguments), std::move(reply));
  } else if (kind == "frame") {
    CallFromFrame(TextProperty(message, "origin"), name, std::move(*arguments), std::move(reply));
  } else {
    // Operations run right away on the UI thread. Those that answer later copy the pointer.
    Operate(name, *arguments, reply);
  }
}

void WebWindow::CallNative(const std::string& name, BridgeArguments arguments, ScriptReplyPtr reply) {
  if (bridge_ == nullptr) {
    reply->Fail(kNotHandled);
    return;
  }
  // The outcome may arrive on the serial worker; the reply is settled, and let
  // go, on the UI thread only.
  bridge_->Call(name, std::move(arguments), [reply = std::move(reply)](BridgeOutcome outcome) mutable {
    // The reply is moved into the posted task, so its last reference is released on the UI thread
    // and not on the bridge's thread.
    RunOnUiThread([reply = std::move(reply), outcome = std::move(outcome)] { Settle(*reply, outcome); });
  });
}

// Works as CallNative does, and also passes the frame's origin from the message, which is empty
// when the message has none.
void WebWindow::CallFromFrame(const std::string& origin, const std::string& name, BridgeArguments arguments,
                              ScriptReplyPtr reply) {
  if (bridge_ == nullptr) {
    reply->Fail(kNotHandled);
    return;
  }
  bridge_->CallFromFrame(origin, name, std::move(arguments), [reply = std::move(reply)](BridgeOutcome outcome) mutable {
    RunOnUiThread([reply = std::move(reply), outcome = std::move(outcome)] { Settle(*reply, outcome); });
  });
}

// Looks up the name together with a range for the argument count. For example, "close" with 0 or 1
// arguments runs CloseWindow, while "close" with 2 arguments matches nothing and fails. A match
// after the window has been destroyed fails too.
void WebWindow::Operate(const std::string& name, const BridgeArguments& arguments, const ScriptReplyPtr& reply) {
  struct Entry {
    std::string_view name;
    std::size_t minimum;
    std::size_t maximum;
    Operation operation;
  };
  // The last entry has no operation and is skipped by the check. A table longer than 17 entries
  // does not compile, and a shorter one is padded with empty entries, which are skipped in the
  // same way.
  static constexpr std::array<Entry, 17> kOperations = {{
      {"placeWindow", 2, 2, &WebWindow::PlaceWindow},
      {"workArea", 0, 0, &WebWindow::GetWorkArea},
      {"windowState", 0, 0, &WebWindow::GetWindowState},
      {"minimize", 0, 0, &WebWindow::Minimize},
      {"maximize", 0, 0, &WebWindow::Maximize},
      {"restore", 0, 0, &WebWindow::Restore},
      {"toggleMaximize", 0, 0, &WebWindow::ToggleMaximize},
      {"show", 0, 0, &WebWindow::Show},
      {"close", 0, 1, &WebWindow::CloseWindow},
      {"startMove", 0, 0, &WebWindow::StartMove},
      {"messageBox", 3, 3, &WebWindow::MessageBox},
      {"selectFolder", 2, 2, &WebWindow::SelectFolder},
      {"showDialog", 3, 3, &WebWindow::ShowDialog},
      {"showTrayIcon", 4, 4, &WebWindow::ShowTrayIcon},
      {"removeTrayIcon", 0, 0, &WebWindow::RemoveTrayIcon},
      {"setIcon", 1, 1, &WebWindow::SetIcon},
      {"", 0, 0, nullptr},
  }};
  for (const Entry& entry : kOperations) {
    if (entry.operation != nullptr && entry.name == name && arguments.size() >= entry.minimum &&
        arguments.size() <= entry.maximum) {
      if (window_ == nullptr) {
        reply->Fail(kNotHandled);
        return;
      }
      (this->*entry.operation)(arguments, reply);
      return;
    }
  }
  reply->Fail(kNotHandled);
}

// Position and size are read from GTK, while the three flags come from state_, as last reported to
// OnWindowState. A result looks like
// {"x":0,"y":0,"width":700,"height":300,"maximized":false,"minimized":false,"visible":true}.
std::string WebWindow::StateJson() const {
  WindowRect rect;
  gtk_window_get_position(window_, &rect.x, &rect.y);
  gtk_window_get_size(window_, &rect.width, &rect.height);
  std::string json = RectJson(rect);
  json.pop_back();
  json += ",\"maximized\":";
  json += (state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0 ? "true" : "false";
  json += ",\"minimized\":";
  json += (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0 ? "true" : "false";
  json += ",\"visible\":";
  json += (state_ & GDK_WINDOW_STATE_WITHDRAWN) == 0 ? "true" : "false";
  json += '}';
  return json;
}

// A maximized window is unmaximized first, so the resize and move that follow apply to its normal
// state. The page gets back the rectangle that was asked for.
void WebWindow::PlaceWindow(const BridgeArguments& a, const ScriptReplyPtr& reply) {
  if ((state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
    gtk_window_unmaximize(window_);
  }
  const WindowRect rect = CentredIn(WorkArea(), a[0].AsInt32(), a[1].AsInt32());
  gtk_window_resize(window_, rect.width, rect.height);
  gtk_window_move(window_, rect.x, rect.y);
  reply->ReturnJson(RectJson(rect));
}

// NOLINTNEXTLINE(readability-make-member-function-const): every operation has the same signature.
void WebWindow::GetWorkArea(const BridgeArguments&, const ScriptReplyPtr& reply) {
  reply->ReturnJson(RectJson(WorkArea()));
}

void WebWindow::GetWindowState(const BridgeArguments&, const ScriptReplyPtr& reply) {
  reply->ReturnJson(StateJson());
}

void WebWindow::Minimize(const BridgeArguments&, const ScriptReplyPtr& reply) {
  gtk_window_iconify(window_);
  reply->Return({});
}

void WebWindow::Maximize(const BridgeArguments&, const ScriptReplyPtr& reply) {
  gtk_window_maximize(window_);
  reply->Return({});
}

void WebWindow::Restore(const BridgeArguments&, const ScriptReplyPtr& reply) {
  gtk_window_deiconify(window_);
  gtk_window_unmaximize(window_);
  reply->Return({});
}

// Decides from the last state the window system reported, not from a fresh query.
void WebWindow::ToggleMaximize(const BridgeArguments&, const ScriptReplyPtr& reply) {
  if ((state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
  reply->Return({});
}

void WebWindow::Show(const BridgeArguments&, const ScriptReplyPtr& reply) {
  Present();
  reply->Return({});
}

// The result is stored before Close, because a dialog's onDestroyed runs inside Close and hands
// result_ to the owner. The page's reply is answered first, while the view still exists.
void WebWindow::CloseWindow(const BridgeArguments& a, const ScriptReplyPtr& reply) {
  if (!a.empty()) {
    result_ = JsonOf(a[0]);
  }
  reply->Return({});
  Close();
}

// Starts a window-manager move with the primary button at the pointer's current position on
// screen.
void WebWindow::StartMove(const BridgeArguments&, const ScriptReplyPtr& reply) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  gint x = 0;
  gint y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  reply->Return({});
}

// The reply is settled only when the message box reports that it has closed.
void WebWindow::MessageBox(const BridgeArguments& a, const ScriptReplyPtr& reply) {
  ShowMessageBox(window_, a[0].AsText(), a[1].AsText(), a[2].AsText(), [reply] { reply->Return({}); });
}

void WebWindow::SelectFolder(const BridgeArguments& a, const ScriptReplyPtr& reply) {
  ChooseFolder(window_, a[0].AsText(), a[1].AsText(),
               [reply](std::string folder) { reply->Return(Utf8Text{std::move(folder)}); });
}

// Accepts packed addresses only. The dialog has no bridge and no tray, and it owns itself: its
// onDestroyed answers this page's reply with its result_, which stays "null" unless the dialog's
// page passed a value to close. Arguments 1 and 2 are the dialog's width and height.
void WebWindow::ShowDialog(const BridgeArguments& a, const ScriptReplyPtr& reply) {
  const std::string address = a[0].AsText();
  if (!IsPackedAddress(address.c_str())) {
    reply->Fail(kNotHandled);
    return;
  }
  auto* dialog = new WebWindow(engine_, nullptr, nullptr, this);
  dialog->onDestroyed = [dialog, reply] {
    reply->ReturnJson(dialog->result_);
    // Deletion waits for an idle pass because onDestroyed runs inside the dialog's own destroy
    // handler, whose object would otherwise be freed under it.
    g_idle_add(
        [](gpointer data) {
          delete static_cast<WebWindow*>(data);
          return G_SOURCE_REMOVE;
        },
        dialog);
  };
  dialog->PlaceCentred(a[1].AsInt32(), a[2].AsInt32());
  dialog->Load(address);
  dialog->Present();
}

void WebWindow::ShowTrayIcon(const BridgeArguments& a, const ScriptReplyPtr& reply) {
  if (tray_ == nullptr) {
    reply->Fail(kNotHandled);
    return;
  }
  // A picture that fails to load is passed on as null, and the tray then uses its default icon.
  const GObjectPtr<GdkPixbuf> picture = LoadPackedPicture(engine_.Pages(), a[0].AsText());
  tray_->Show(picture.get(), a[1].AsText(), a[2].AsText(), a[3].AsText());
  reply->Return({});
}

void WebWindow::RemoveTrayIcon(const BridgeArguments&, const ScriptReplyPtr& reply) {
  if (tray_ == nullptr) {
    reply->Fail(kNotHandled);
    return;
  }
  tray_->Remove();
  reply->Return({});
}

// The page gets true only when the picture loaded; otherwise the window keeps its icon.
void WebWindow::SetIcon(const BridgeArguments& a, const ScriptReplyPtr& reply) {
  const GObjectPtr<GdkPixbuf> picture = LoadPackedPicture(engine_.Pages(), a[0].AsText());
  if (picture) {
    gtk_window_set_icon(window_, picture.get());
  }
  reply->Return(static_cast<bool>(picture));
}

void WebWindow::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // Only the committed event is passed on, since that is when the new page has replaced the old
  // one.
  if (event == WEBKIT_LOAD_COMMITTED && window->onCommitted) {
    window->onCommitted();
  }
}

gboolean WebWindow::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  if (window->onLoadFailed) {
    window->onLoadFailed();
  }
  // No error page: a page that cannot be loaded shows nothing.
  return TRUE;
}

gboolean WebWindow::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
  // Requests for new windows, such as window.open, are always dropped.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // The window shows packed pages only; web pages belong in frames.
    if (webkit_response_policy_decision_is_main_frame_main_resource(response) != FALSE &&
        !IsPackedAddress(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response)))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  // Any other decision is left to WebKit's default handling; subframes may load any address.
  return FALSE;
}

gboolean WebWindow::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self) {
  // The pages draw their own menus; the engine's is for debugging.
  return static_cast<WebWindow*>(self)->engine_.Debug() ? FALSE : TRUE;
}

void WebWindow::OnTitleChanged(WebKitWebView* view, GParamSpec*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  const char* title = webkit_web_view_get_title(view);
  // An empty or missing page title falls back to the program name.
  gtk_window_set_title(window->window_, title != nullptr && *title != '\0' ? title : "Orvanta");
}

void WebWindow::OnViewClose(WebKitWebView*, gpointer self) {
  // A page's window.close() destroys the whole GTK window.
  static_cast<WebWindow*>(self)->Close();
}

void WebWindow::OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  if (window->onProcessEnded) {
    window->onProcessEnded();
  }
}

gboolean WebWindow::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  // state_ is the only source of the maximized, minimized and visible flags. Returning FALSE lets
  // other handlers see the event.
  static_cast<WebWindow*>(self)->state_ = event->new_window_state;
  return FALSE;
}

// Handlers are disconnected and the pointers cleared before onDestroyed runs, so the callback and
// everything after it see a destroyed window.
void WebWindow::OnWindowDestroyed(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  g_signal_handlers_disconnect_by_data(window->content_.get(), window);
  g_signal_handlers_disconnect_by_data(window->view_, window);
  g_signal_handlers_disconnect_by_data(window->window_, window);
  window->window_ = nullptr;
  window->view_ = nullptr;
  if (window->onDestroyed) {
    window->onDestroyed();
  }
}

}  // namespace orvanta
