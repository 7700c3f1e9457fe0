#include "app/client.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>
#include <utility>

#include "app/about.h"
#include "app/command_line.h"
#include "library/bridge_functions.h"
#include "library/dialog.h"
#include "library/page_script.h"
#include "library/script_bridge.h"
#include "orvanta_pages.h"
#include "platform/own_path.h"
#include "platform/single_instance.h"
#include "platform/update_copy.h"
#include "settings/config_file.h"
#include "settings/service_settings.h"
#include "startup/self_replacement.h"
#include "ui/engine.h"
#include "ui/packed_pages.h"
#include "ui/window_host.h"

namespace orvanta {
namespace {

constexpr const char* kInstanceName = "658835";

// What lives for the whole run. It is never torn down: worker threads may still
// be using it when the window closes, and they end with the process.
struct Client {
  ScriptBridge bridge;
  std::unique_ptr<SingleInstanceLock> instance;
  std::unique_ptr<WindowHost> host;
  std::unique_ptr<Dialog> dialog;
};

ServiceSettings ReadServiceSettings(const std::filesystem::path& folder) {
  ServiceSettingsResult read = LoadServiceSettings(folder / kServiceSettingsFile);
  if (!read.settings) {
    std::cerr << read.problem << '\n';
    return {};
  }
  return std::move(*read.settings);
}

void DeleteLeftoverUpdateCopy(const std::filesystem::path& ownPath) {
  if (ownPath.empty() || IsUpdateCopy(ownPath.string())) {
    return;
  }
  std::error_code ignored;
  std::filesystem::remove(UpdateCopyOf(ownPath.string()), ignored);
}

}  // namespace

int RunClient(const std::vector<std::string>& arguments, const WindowCreated& onWindow) {
  const CommandLine commandLine = ParseCommandLine(arguments);
  // Answered before anything else: they need no display and leave a running
  // client's single-instance mark alone.
  if (commandLine.Help || commandLine.Version) {
    std::cout << (commandLine.Help ? HelpText() : VersionText()) << std::flush;
    return 0;
  }
  // The engine and the packed pages come first; without a display there is no
  // program.
  std::unique_ptr<Engine> engine =
      Engine::Start(std::make_unique<PackedPages>(orvanta_pages_data(), orvanta_pages_size()));
  if (!engine) {
    return -1;
  }
  const std::filesystem::path ownPath = OwnExecutablePath();

  // Static, so the run's state is never torn down (see Client).
  static auto* const client = new Client;
  client->instance = std::make_unique<SingleInstanceLock>(kInstanceName);
  if (client->instance->Failed()) {
    return 0;
  }
  bool replacementFailed = false;
  if (commandLine.Update) {
    if (!ownPath.empty() && IsUpdateCopy(ownPath.string())) {
      replacementFailed = !ReplaceRealExecutable(ownPath);
    }
    // The old instance may still be ending: take the mark over once it has.
    if (client->instance->AnotherInstanceRuns()) {
      client->instance->KeepTryingInBackground();
    }
  } else {
    DeleteLeftoverUpdateCopy(ownPath);
    if (client->instance->AnotherInstanceRuns()) {
      return 0;
    }
  }

  std::error_code noFolder;
  std::filesystem::path folder = std::filesystem::current_path(noFolder);
  const StartupSettings settings = LoadStartupSettings(folder);
  ServiceSettings service = ReadServiceSettings(folder);

  client->host = std::make_unique<WindowHost>(std::move(engine), commandLine.Debug, client->bridge);
  client->dialog = std::make_unique<Dialog>(*client->host, std::move(service), std::move(folder));
  client->dialog->ApplyStartupSettings(settings);
  client->dialog->SelfReplacementFailed = replacementFailed;
  RegisterBridgeFunctions(client->bridge, *client->dialog);
  AllowPlatformFrames(client->bridge, *client->dialog);
  if (onWindow) {
    onWindow(*client->host);
  }

  client->host->LoadPage(kUpdatePage);
  client->host->Show();
  return client->host->Run();
}

}  // namespace orvanta
