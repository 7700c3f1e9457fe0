/*
 * Owns the engine, tray icon, main web window and page caller, and ties the window's callbacks
 * into one lifecycle. A request to show waits until the first page has committed or failed to
 * load. Destroying the window ends the main loop with the stored exit code. A crashed web process
 * ends the program if no page was shown yet, and otherwise reloads the page up to kMaxReloads
 * times.
 */
#include "ui/window_host.h"

#include <gtk/gtk.h>

#include <utility>

#include "ui/engine.h"
#include "ui/page_caller.h"
#include "ui/tray_icon.h"
#include "ui/ui_thread.h"
#include "ui/web_window.h"

namespace orvanta {
namespace {

constexpr int kMaxReloads = 3;

}  // namespace

WindowHost::WindowHost(std::unique_ptr<Engine> engine, bool debug, ScriptBridge& bridge) : engine_(std::move(engine)) {
  if (debug) {
    engine_->EnableDebugging();
  }
  // The tray's callbacks use window_, which is set just below; they only fire from the main loop.
  tray_ = std::make_unique<TrayIcon>([this] { window_->Present(); },
                                     [this] {
                                       tray_->Remove();
                                       window_->Close();
                                     });
  window_ = std::make_unique<WebWindow>(*engine_, &bridge, tray_.get(), nullptr);
  caller_ = std::make_unique<PageCaller>(window_->View());

  window_->onCommitted = [this] {
    // Calls still waiting on the old page are failed, because the new page cannot answer them.
    caller_->FailPending();
    pageShown_ = true;
    Reveal();
  };
  window_->onLoadFailed = [this] {
    pageShown_ = true;
    Reveal();
  };
  window_->onDestroyed = [this] {
    caller_->Close();
    tray_->Remove();
    Quit(exitCode_);
  };
  window_->onProcessEnded = [this] {
    caller_->FailPending();
    if (!pageShown_) {
      // The engine could not show anything: end as when it cannot start.
      exitCode_ = -1;
      window_->Close();
    } else if (WebKitWebView* view = window_->View(); view != nullptr && reloads_ < kMaxReloads) {
      // A crashed page is shown again, a few times at most, so the window is not
      // left empty.
      ++reloads_;
      webkit_web_view_reload(view);
    }
  };
}

// Clearing onDestroyed keeps any later destruction of the window from calling back into this host
// while it is being torn down.
WindowHost::~WindowHost() {
  if (window_) {
    window_->onDestroyed = nullptr;
  }
}

std::optional<ScriptValue> WindowHost::CallPage(std::string_view name, std::vector<ScriptValue> arguments) {
  return caller_->Call(name, std::move(arguments));
}

void WindowHost::LoadPage(std::string_view address) {
  RunOnUiThread([this, address = std::string(address)] { window_->Load(address); });
}

void WindowHost::Show() {
  showRequested_ = true;
  Reveal();
}

// A request is used once: after one Present, the next one needs another Show.
void WindowHost::Reveal() {
  if (showRequested_ && pageShown_ && !closed_) {
    showRequested_ = false;
    window_->Present();
  }
}

// closed_ makes Run return at once when the window closed before the loop started, and
// gtk_main_quit is called only while a loop is running.
void WindowHost::Quit(int code) {
  closed_ = true;
  exitCode_ = code;
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  }
}

// NOLINTNEXTLINE(readability-make-member-function-const): runs the window's main loop.
int WindowHost::Run() {
  if (!closed_) {
    gtk_main();
  }
  return exitCode_;
}

GtkWindow* WindowHost::Window() const {
  return window_->Window();
}

WebKitWebView* WindowHost::View() const {
  return window_->View();
}

}  // namespace orvanta
