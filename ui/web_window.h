#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "library/script_argument.h"
#include "library/script_bridge.h"
#include "ui/engine.h"
#include "ui/glib_ptr.h"
#include "ui/script_reply.h"
#include "ui/tray_icon.h"
#include "ui/window_placement.h"

namespace orvanta {

// One undecorated GTK window holding one web view that shows packed pages.
// The program's main window answers `view` calls from its `bridge`; a dialog
// window (made by a page's view.showDialog) has no native functions, shares its
// owner's web process and is modal to it. The window's own operations (size,
// move, message box, folder chooser, dialog, tray icon) are the same for both;
// ui/README.md lists them.
class WebWindow {
 public:
  // `bridge` and `tray` may be null (dialogs have neither); `owner` makes the
  // window a modal dialog of that window.
  WebWindow(Engine& engine, ScriptBridge* bridge, TrayIcon* tray, WebWindow* owner);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  void Load(const std::string& address);
  void Present();
  void Close();
  void PlaceCentred(int width, int height);
  [[nodiscard]] WindowRect WorkArea() const;

  // Null once the window has been destroyed.
  [[nodiscard]] GtkWindow* Window() const { return window_; }
  [[nodiscard]] WebKitWebView* View() const { return view_; }

  // Called on the UI thread: when a new page has replaced the old one, when a
  // page load failed, when the window has been destroyed (by the page, by the
  // user or by Close), when the web process has ended.
  std::function<void()> onCommitted;
  std::function<void()> onLoadFailed;
  std::function<void()> onDestroyed;
  std::function<void()> onProcessEnded;

 private:
  using Operation = void (WebWindow::*)(const BridgeArguments&, const ScriptReplyPtr&);

  void Receive(JSCValue* message, ScriptReplyPtr reply);
  void CallNative(const std::string& name, BridgeArguments arguments, ScriptReplyPtr reply);
  void CallFromFrame(const std::string& origin, const std::string& name, BridgeArguments arguments,
                     ScriptReplyPtr reply);
  void Operate(const std::string& name, const BridgeArguments& arguments, const ScriptReplyPtr& reply);
  [[nodiscard]] bool ShowsPackedPage() const;
  [[nodiscard]] std::string StateJson() const;

  void PlaceWindow(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void GetWorkArea(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void GetWindowState(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void Minimize(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void Maximize(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void Restore(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void ToggleMaximize(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void Show(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void CloseWindow(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void StartMove(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void MessageBox(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void SelectFolder(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void ShowDialog(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void ShowTrayIcon(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void RemoveTrayIcon(const BridgeArguments& a, const ScriptReplyPtr& reply);
  void SetIcon(const BridgeArguments& a, const ScriptReplyPtr& reply);

  static gboolean OnScriptMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer self);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);
  static void OnTitleChanged(WebKitWebView* view, GParamSpec*, gpointer self);
  static void OnViewClose(WebKitWebView*, gpointer self);
  static void OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void OnWindowDestroyed(GtkWidget*, gpointer self);

  Engine& engine_;
  ScriptBridge* bridge_;
  TrayIcon* tray_;
  bool dialog_;
  GObjectPtr<WebKitUserContentManager> content_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Withdrawn until the window system has shown the window.
  GdkWindowState state_ = GDK_WINDOW_STATE_WITHDRAWN;
  // A dialog's result, as JSON, handed to its owner's page when it closes.
  std::string result_ = "null";
};

}  // namespace orvanta
