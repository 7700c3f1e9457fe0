/*
 * Starts GTK and builds the one WebKit context and settings object that windows share. Start names
 * the program once per process and initialises GTK on the calling thread, marking it as the UI
 * thread. It then creates the context with per-user data and cache folders and registers the
 * schemes that serve the packed pages. EnableDebugging later changes the shared settings.
 */
#include "ui/engine.h"

#include <gtk/gtk.h>

#include <mutex>
#include <utility>

#include "ui/scheme_handler.h"
#include "ui/ui_thread.h"

namespace orvanta {
namespace {

GObjectPtr<WebKitWebContext> MakeContext() {
  // Data and cache go to an "orvanta" folder under the user's data and cache directories.
  GCharPtr data(g_build_filename(g_get_user_data_dir(), "orvanta", nullptr));
  GCharPtr cache(g_build_filename(g_get_user_cache_dir(), "orvanta", nullptr));
  GObjectPtr<WebKitWebsiteDataManager> store(
      WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.get(),
                                               "base-cache-directory", cache.get(), nullptr)));
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(store.get()));
  // The pages come from memory; only the web pages in frames use the cache.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  return context;
}

GObjectPtr<WebKitSettings> MakeSettings() {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  WebKitSettings* s = settings.get();
  // The pages are light: rendering them without the GPU keeps them smooth and
  // saves memory (see ui/README.md).
  webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_page_cache(s, FALSE);
  // Pages may not open windows by script, read the clipboard, or reach other files from file:
  // URLs.
  webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(s, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(s, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(s, FALSE);
  webkit_settings_set_default_charset(s, "utf-8");
  webkit_settings_set_user_agent_with_application_details(s, "Orvanta", nullptr);
  return settings;
}

}  // namespace

Engine::Engine(std::unique_ptr<PackedPages> pages) : pages_(std::move(pages)) {}

Engine::~Engine() = default;

std::unique_ptr<Engine> Engine::Start(std::unique_ptr<PackedPages> pages) {
  static std::once_flag named;
  // call_once sets the names only on the first call, even if Start runs again.
  std::call_once(named, [] {
    g_set_prgname("orvanta");
    g_set_application_name("Orvanta");
  });
  // gtk_init_check returns FALSE when GTK cannot start, for example with no display, and then no
  // Engine is made.
  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    return nullptr;
  }
  MarkUiThread();
  // Built with new because the constructor is private.
  std::unique_ptr<Engine> engine(new Engine(std::move(pages)));
  engine->context_ = MakeContext();
  engine->settings_ = MakeSettings();
  if (!engine->context_ || !engine->settings_) {
    return nullptr;
  }
  // Schemes are registered on the context before any window can load a page.
  RegisterPageSchemes(engine->context_.get(), *engine->pages_);
  return engine;
}

void Engine::EnableDebugging() {
  debug_ = true;
  webkit_settings_set_enable_developer_extras(settings_.get(), TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings_.get(), TRUE);
}

}  // namespace orvanta
