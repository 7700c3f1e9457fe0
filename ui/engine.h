#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "ui/glib_ptr.h"
#include "ui/packed_pages.h"

namespace orvanta {

// The UI engine: GTK and one WebKit context whose schemes serve the packed
// pages. Everything the windows share is set here once, before any window.
class Engine {
 public:
  // Starts GTK on the calling thread, which becomes the UI thread, and sets up
  // WebKit. Nothing when there is no display; nothing is shown either way.
  static std::unique_ptr<Engine> Start(std::unique_ptr<PackedPages> pages);

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  [[nodiscard]] WebKitWebContext* Context() const { return context_.get(); }
  [[nodiscard]] WebKitSettings* Settings() const { return settings_.get(); }
  [[nodiscard]] const PackedPages& Pages() const { return *pages_; }
  [[nodiscard]] bool Debug() const { return debug_; }
  // Turns on WebKit's developer extras (the inspector and the engine's context
  // menu) and writes page console messages to standard output; for windows
  // created from now on.
  void EnableDebugging();

 private:
  explicit Engine(std::unique_ptr<PackedPages> pages);

  std::unique_ptr<PackedPages> pages_;
  bool debug_ = false;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitSettings> settings_;
};

}  // namespace orvanta
