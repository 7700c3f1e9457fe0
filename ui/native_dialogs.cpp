/*
 * Shows two GTK dialogs and reports each outcome through a std::function the caller passes. The
 * message box keeps a heap copy of its callback as the data of its destroy handler, and runs it
 * from that handler. Any response only destroys the widget. The folder chooser passes its callback
 * as raw signal data to OnFolderResponse. That function takes ownership, converts the chosen
 * filename to UTF-8 and releases the chooser before calling back.
 */
#include "ui/native_dialogs.h"

#include <memory>
#include <utility>

#include "ui/glib_ptr.h"

namespace orvanta {
namespace {

// Every response, whether OK or the window being closed, only destroys the widget; the destroy
// handler then reports the dismissal.
void OnMessageBoxResponse(GtkDialog* dialog, gint, gpointer) {
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// On destroy rather than on response, so the box also reports when it goes
// with its parent.
void OnMessageBoxDestroyed(GtkWidget*, gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
}

// Destroy-notify of the destroy connection: frees the heap std::function once GLib drops that
// handler.
void DeleteCallback(gpointer data, GClosure*) {
  delete static_cast<std::function<void()>*>(data);
}

void OnFolderResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Owning the heap callback that ChooseFolder allocated means it is freed when this call returns.
  std::unique_ptr<std::function<void(std::string)>> done(static_cast<std::function<void(std::string)>*>(data));
  std::string folder;
  if (response == GTK_RESPONSE_ACCEPT) {
    GCharPtr name(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    // A filename that cannot be converted to UTF-8 leaves `folder` empty, the same result as a
    // cancel.
    GCharPtr utf8(name ? g_filename_to_utf8(name.get(), -1, nullptr, nullptr, nullptr) : nullptr);
    if (utf8) {
      folder = utf8.get();
    }
  }
  // Drops the reference taken by gtk_file_chooser_native_new; the callback runs afterwards and so
  // must not reach the chooser.
  g_object_unref(dialog);
  (*done)(std::move(folder));
}

}  // namespace

void ShowMessageBox(GtkWindow* parent, const std::string& caption, const std::string& headline, const std::string& text,
                    std::function<void()> dismissed) {
  GCharPtr markup(g_markup_printf_escaped("<span foreground=\"#ff0000\" weight=\"bold\">%s</span>", headline.c_str()));
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_INFO, GTK_BUTTONS_OK, nullptr);
  // The printf forms escape their arguments, which would show the span's tags.
  gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), markup.get());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(OnMessageBoxResponse), nullptr);
  g_signal_connect_data(dialog, "destroy", G_CALLBACK(OnMessageBoxDestroyed),
                        new std::function<void()>(std::move(dismissed)), DeleteCallback, GConnectFlags{});
  gtk_widget_show(dialog);
}

void ChooseFolder(GtkWindow* parent, const std::string& title, const std::string& startFolder,
                  std::function<void(std::string)> done) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // An empty start folder, one that cannot be converted to a filename, or one that is no directory
  // leaves the chooser at its default location.
  GCharPtr start(startFolder.empty() ? nullptr
                                     : g_filename_from_utf8(startFolder.c_str(), -1, nullptr, nullptr, nullptr));
  if (start && g_file_test(start.get(), G_FILE_TEST_IS_DIR) != FALSE) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start.get());
  }
  g_signal_connect(chooser, "response", G_CALLBACK(OnFolderResponse),
                   new std::function<void(std::string)>(std::move(done)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace orvanta
