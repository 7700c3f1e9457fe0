#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/page_script.h"
#include "library/script_bridge.h"
#include "library/script_value.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace orvanta {

class Engine;
class PageCaller;
class TrayIcon;
class WebWindow;

// The program's window: the UI engine, one undecorated window showing the
// packed pages, the page calls and the tray icon. Page script reaches
// `bridge` through its `view` object; native code reaches page script through
// the PageScript interface.
class WindowHost final : public PageScript {
 public:
  // Creates the window, hidden, on the started engine. `debug` opens it to
  // WebKit's inspector. `bridge` must outlive the host.
  WindowHost(std::unique_ptr<Engine> engine, bool debug, ScriptBridge& bridge);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // From a worker: waits for the page function (see PageCaller). On the UI
  // thread: sends the call and returns an empty value at once.
  std::optional<ScriptValue> CallPage(std::string_view name, std::vector<ScriptValue> arguments) override;
  // From any thread; the load itself happens on the UI thread.
  void LoadPage(std::string_view address) override;

  // Shows the window in its normal state as soon as its first page has been
  // loaded (or failed to load), so it never shows an empty frame.
  void Show();
  // Runs the main loop until the window closes. Returns 0, or -1 when the web
  // engine ended before the first page could be shown.
  int Run();

  // For tests.
  [[nodiscard]] GtkWindow* Window() const;
  [[nodiscard]] WebKitWebView* View() const;

 private:
  void Reveal();
  void Quit(int code);

  std::unique_ptr<Engine> engine_;
  std::unique_ptr<TrayIcon> tray_;
  std::unique_ptr<WebWindow> window_;
  std::unique_ptr<PageCaller> caller_;
  bool showRequested_ = false;
  bool pageShown_ = false;
  bool closed_ = false;
  int reloads_ = 0;
  int exitCode_ = 0;
};

}  // namespace orvanta
