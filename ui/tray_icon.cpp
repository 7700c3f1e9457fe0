/*
 * Shows an AppIndicator tray icon whose two-item menu calls the callbacks given at construction.
 * The picture is saved as a PNG in a fresh temporary folder. pictureFolder_ keeps that folder's
 * path until Remove deletes the file and the folder. With no picture, or when saving fails, a
 * themed icon name is used instead. Show first calls Remove, so each object keeps at most one
 * indicator and one folder.
 */
#include "ui/tray_icon.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <utility>

#include "ui/glib_ptr.h"

namespace orvanta {
namespace {

// The tray reads the icon from a file; it goes in a private temporary folder.
std::string SavePicture(GdkPixbuf* picture, std::string& folder) {
  // g_dir_make_tmp replaces "XXXXXX" with a unique name and creates the folder.
  GCharPtr made(g_dir_make_tmp("orvanta-tray-XXXXXX", nullptr));
  if (!made) {
    return {};
  }
  // The folder is recorded before the save, so that Remove deletes it even when the save fails.
  folder = made.get();
  GCharPtr file(g_build_filename(made.get(), "orvanta.png", nullptr));
  if (gdk_pixbuf_save(picture, file.get(), "png", nullptr, nullptr) == FALSE) {
    return {};
  }
  return file.get();
}

void RemoveFolder(std::string& folder) {
  if (folder.empty()) {
    return;
  }
  GCharPtr file(g_build_filename(folder.c_str(), "orvanta.png", nullptr));
  // Failures are not checked, since the file is absent when the save failed.
  g_remove(file.get());
  g_rmdir(folder.c_str());
  folder.clear();
}

GtkWidget* AddItem(GtkWidget* menu, const std::string& label, GCallback activate, void* self) {
  GtkWidget* item = gtk_menu_item_new_with_label(label.c_str());
  g_signal_connect(item, "activate", activate, self);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  gtk_widget_show(item);
  return item;
}

}  // namespace

TrayIcon::TrayIcon(std::function<void()> showWindow, std::function<void()> exit)
    : showWindow_(std::move(showWindow)), exit_(std::move(exit)) {}

TrayIcon::~TrayIcon() {
  Remove();
}

// The signal passes the menu item first and the TrayIcon as its user data.
void TrayIcon::OnShow(void*, void* self) {
  static_cast<TrayIcon*>(self)->showWindow_();
}

void TrayIcon::OnExit(void*, void* self) {
  static_cast<TrayIcon*>(self)->exit_();
}

void TrayIcon::Show(GdkPixbuf* picture, const std::string& tooltip, const std::string& showLabel,
                    const std::string& exitLabel) {
  Remove();
  const std::string file = picture != nullptr ? SavePicture(picture, pictureFolder_) : std::string();
  // An empty file name, from no picture or a failed save, falls back to the themed icon
  // "applications-games".
  AppIndicator* indicator = app_indicator_new("orvanta", file.empty() ? "applications-games" : file.c_str(),
                                              APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_title(indicator, tooltip.c_str());

  GtkWidget* menu = gtk_menu_new();
  GtkWidget* show = AddItem(menu, showLabel, G_CALLBACK(OnShow), this);
  AddItem(menu, exitLabel, G_CALLBACK(OnExit), this);
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  // Secondary activation of the icon, such as a middle click, triggers the same item as choosing
  // "show" from the menu.
  app_indicator_set_secondary_activate_target(indicator, show);
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  indicator_ = indicator;
}

void TrayIcon::Remove() {
  if (indicator_ != nullptr) {
    auto* indicator = static_cast<AppIndicator*>(indicator_);
    // The indicator is made passive before this object's reference is dropped.
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator);
    indicator_ = nullptr;
  }
  RemoveFolder(pictureFolder_);
}

}  // namespace orvanta
