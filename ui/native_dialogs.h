#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace orvanta {

// An information box, modal to `parent`, showing `caption` as its title,
// `headline` as a bold red line and `text` below it (all plain text).
// `dismissed` runs once when the user closes it.
void ShowMessageBox(GtkWindow* parent, const std::string& caption, const std::string& headline, const std::string& text,
                    std::function<void()> dismissed);

// The system's folder chooser, modal to `parent`, opened at `startFolder` when
// it exists. `done` receives the chosen folder as UTF-8, or "" when the user
// cancelled.
void ChooseFolder(GtkWindow* parent, const std::string& title, const std::string& startFolder,
                  std::function<void(std::string)> done);

}  // namespace orvanta
