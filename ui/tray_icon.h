#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <functional>
#include <string>

namespace orvanta {

// The program's icon in the system tray (a StatusNotifier item), with a menu of
// two entries: show the window and exit. Activating the icon (the tray's
// secondary action) shows the window. Without a tray host it exists unseen.
class TrayIcon {
 public:
  TrayIcon(std::function<void()> showWindow, std::function<void()> exit);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Shows the icon, or replaces the one shown. Without a picture the theme's
  // game icon is used. `tooltip` is the icon's title.
  void Show(GdkPixbuf* picture, const std::string& tooltip, const std::string& showLabel, const std::string& exitLabel);
  void Remove();
  [[nodiscard]] bool Shown() const { return indicator_ != nullptr; }

 private:
  static void OnShow(void* item, void* self);
  static void OnExit(void* item, void* self);

  std::function<void()> showWindow_;
  std::function<void()> exit_;
  void* indicator_ = nullptr;
  std::string pictureFolder_;
};

}  // namespace orvanta
