// The client as the scenario tests run it: the program's own RunClient, whose
// window is handed to a small remote control. The control connects to the
// test's socket (ORVANTA_SCENARIO_SOCKET) and answers one JSON request per line
// with one JSON line carrying the request's "id". Its first line greets:
// {"pid":P,"exe":the running file}.
//   {"do":"script","body":B[,"dialog":true]}  runs the async function body B in
//        the window's page (or in the open dialog's page): {"ok":true,"value":J}
//        with the result as JSON text, or {"ok":false,"error":...}
//   {"do":"messageBox"}  the visible message box: {"shown",caption,headline,text}
//   {"do":"dismiss"}     presses the message box's button: {"shown"}
//   {"do":"chooseFolder","folder":F}  goes to F in the open folder chooser and
//        accepts it once there: {"shown","chosen"}; asked again until chosen
//   {"do":"close"}       closes the window as the window manager does: {}
// Without the variable the program runs as it is.
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/client.h"
#include "platform/own_path.h"
#include "ui/glib_ptr.h"
#include "ui/ui_thread.h"
#include "ui/window_host.h"

namespace {

using Json = nlohmann::json;

class Control {
 public:
  Control(orvanta::WindowHost& host, int socket) : host_(host), socket_(socket) {
    Send({{"pid", getpid()}, {"exe", orvanta::OwnExecutablePath().string()}});
  }

  // Reads requests until the test goes away; each is handled on the UI thread.
  void Serve() {
    std::string line;
    char c = 0;
    while (read(socket_, &c, 1) == 1) {
      if (c != '\n') {
        line.push_back(c);
        continue;
      }
      Json request = Json::parse(line, nullptr, false);
      line.clear();
      orvanta::RunOnUiThread([this, request = std::move(request)] { Handle(request); });
    }
  }

 private:
  void Send(const Json& answer) {
    const std::string text = answer.dump() + "\n";
    std::scoped_lock lock(write_);
    std::size_t sent = 0;
    while (sent < text.size()) {
      const ssize_t n = write(socket_, text.data() + sent, text.size() - sent);
      if (n <= 0) {
        return;
      }
      sent += static_cast<std::size_t>(n);
    }
  }

  void Reply(std::int64_t id, Json answer) {
    answer["id"] = id;
    Send(answer);
  }

  void Handle(const Json& request) {
    if (!request.is_object()) {
      return;
    }
    const std::string what = request.value("do", "");
    const std::int64_t id = request.value("id", std::int64_t{0});
    if (what == "script") {
      RunScript(id, request.value("body", ""), request.value("dialog", false));
    } else if (what == "messageBox") {
      Reply(id, MessageBoxTexts());
    } else if (what == "dismiss") {
      GtkWidget* box = Visible([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); });
      if (box != nullptr) {
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
      }
      Reply(id, {{"shown", box != nullptr}});
    } else if (what == "chooseFolder") {
      Reply(id, ChooseFolder(request.value("folder", "")));
    } else if (what == "close") {
      Reply(id, Json::object());
      gtk_window_close(host_.Window());
    } else {
      Reply(id, {{"ok", false}, {"error", "unknown request"}});
    }
  }

  // Goes to `folder` in the open folder chooser and, once the chooser has
  // arrived there (it reads folders in the background), accepts it.
  Json ChooseFolder(const std::string& folder) {
    GtkWidget* dialog = Visible([](GtkWidget* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
    if (dialog == nullptr) {
      return {{"shown", false}};
    }
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    orvanta::GCharPtr chosen(gtk_file_chooser_get_filename(chooser));
    if (chosen && folder == chosen.get()) {
      chooserAsked_ = nullptr;
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
      return {{"shown", true}, {"chosen", true}};
    }
    if (chooserAsked_ != dialog) {
      chooserAsked_ = dialog;
      gtk_file_chooser_unselect_all(chooser);
      gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    }
    return {{"shown", true}, {"chosen", false}};
  }

  // The last visible top-level window that `matches`.
  template <typename Match>
  static GtkWidget* Visible(Match matches) {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = windows; item != nullptr; item = item->next) {
      auto* widget = static_cast<GtkWidget*>(item->data);
      if (matches(widget) && gtk_widget_get_visible(widget) != FALSE) {
        found = widget;
      }
    }
    g_list_free(windows);
    return found;
  }

  static void CollectLabels(GtkWidget* widget, gpointer data) {
    auto* labels = static_cast<std::vector<std::string>*>(data);
    if (GTK_IS_LABEL(widget)) {
      const char* text = pango_layout_get_text(gtk_label_get_layout(GTK_LABEL(widget)));
      if (text != nullptr && *text != '\0') {
        labels->emplace_back(text);
      }
    } else if (GTK_IS_CONTAINER(widget)) {
      gtk_container_forall(GTK_CONTAINER(widget), CollectLabels, data);
    }
  }

  static Json MessageBoxTexts() {
    GtkWidget* box = Visible([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); });
    if (box == nullptr) {
      return {{"shown", false}};
    }
    std::vector<std::string> labels;
    gtk_container_forall(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))), CollectLabels,
                         &labels);
    const char* title = gtk_window_get_title(GTK_WINDOW(box));
    return {{"shown", true},
            {"caption", title != nullptr ? title : ""},
            {"headline", labels.empty() ? "" : labels[0]},
            {"text", labels.size() > 1 ? labels[1] : ""}};
  }

  // The web view of a dialog window the page opened, if any.
  WebKitWebView* DialogView() const {
    GtkWindow* main = host_.Window();
    GtkWidget* window = Visible([main](GtkWidget* w) {
      GtkWidget* child = GTK_IS_BIN(w) ? gtk_bin_get_child(GTK_BIN(w)) : nullptr;
      return GTK_WINDOW(w) != main && child != nullptr && WEBKIT_IS_WEB_VIEW(child);
    });
    return window != nullptr ? WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window))) : nullptr;
  }

  struct PendingScript {
    Control* control;
    std::int64_t id;
  };

  void RunScript(std::int64_t id, const std::string& body, bool inDialog) {
    WebKitWebView* view = inDialog ? DialogView() : host_.View();
    if (view == nullptr) {
      Reply(id, {{"ok", false}, {"error", "no such view"}});
      return;
    }
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          const std::unique_ptr<PendingScript> pending(static_cast<PendingScript*>(data));
          GError* error = nullptr;
          orvanta::GObjectPtr<JSCValue> value(
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error));
          if (error != nullptr) {
            pending->control->Reply(pending->id, {{"ok", false}, {"error", error->message}});
            g_error_free(error);
            return;
          }
          orvanta::GCharPtr json(
              value && jsc_value_is_undefined(value.get()) == FALSE ? jsc_value_to_json(value.get(), 0) : nullptr);
          pending->control->Reply(pending->id, {{"ok", true}, {"value", json ? json.get() : "undefined"}});
        },
        new PendingScript{this, id});
  }

  orvanta::WindowHost& host_;
  int socket_;
  std::mutex write_;
  GtkWidget* chooserAsked_ = nullptr;
};

int Connect(const char* path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || std::strlen(path) >= sizeof address.sun_path) {
    std::abort();
  }
  std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::abort();
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  const char* socketPath = std::getenv("ORVANTA_SCENARIO_SOCKET");  // NOLINT(concurrency-mt-unsafe)
  orvanta::WindowCreated onWindow;
  if (socketPath != nullptr) {
    onWindow = [path = std::string(socketPath)](orvanta::WindowHost& host) {
      // Lives as long as the process: the reader ends with it.
      auto* control = new Control(host, Connect(path.c_str()));
      std::thread([control] { control->Serve(); }).detach();
    };
  }
  return orvanta::RunClient(std::vector<std::string>(argv, argv + argc), onWindow);
}
