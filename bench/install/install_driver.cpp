// Runs one real install job against the dev service and prints its wall time:
// the catalogue is read from the service, then InstallJob downloads every
// volume, extracts the archive, records the game and reports the install, with
// the job's own fixed waits. The page is a stand-in that answers the job's
// language texts in English and draws nothing.
//
//   orvanta-bench-install SERVICE_INI GAME_ID FOLDER
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/install_job.h"
#include "library/dialog.h"
#include "library/page_script.h"
#include "service/http.h"
#include "settings/service_settings.h"
#include "startup/catalogue.h"

namespace {

class EnglishTexts final : public orvanta::PageScript {
 public:
  std::optional<orvanta::ScriptValue> CallPage(std::string_view name,
                                               std::vector<orvanta::ScriptValue> arguments) override {
    if (name != "GetLanguageByKey" || arguments.size() != 1) {
      return std::nullopt;
    }
    const auto* key = std::get_if<orvanta::Utf8Text>(&arguments[0]);
    const auto text = key != nullptr ? kTexts.find(key->text) : kTexts.end();
    if (text == kTexts.end()) {
      return std::nullopt;
    }
    return orvanta::ScriptValue{orvanta::Utf8Text{text->second}};
  }
  void LoadPage(std::string_view) override {}

 private:
  inline static const std::map<std::string, std::string> kTexts = {
      {"DownloadMsg", "File %d/%d: %d%% remaining %d files %d/%d speed: %d/S remaining time: %dS"},
      {"CheckFile", "Check File: %s"},
      {"Installing", "Installing..."},
      {"InstallMsg", "Installing file:%d/%d"},
      {"Installerr", "Installation failed!"},
  };
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SERVICE_INI GAME_ID FOLDER\n", argv[0]);
    return 2;
  }
  try {
    orvanta::HttpGlobalInit();
    const orvanta::ServiceSettingsResult settings = orvanta::LoadServiceSettings(argv[1]);
    if (!settings.settings) {
      std::fprintf(stderr, "%s\n", settings.problem.c_str());
      return 2;
    }
    const std::int32_t id = std::stoi(argv[2]);
    const std::string folder = argv[3];
    EnglishTexts page;
    orvanta::Dialog dialog(page, *settings.settings, folder);
    if (orvanta::CatalogueStep(dialog) != orvanta::StepResult::Continue || dialog.FindGame(id) == nullptr) {
      std::fprintf(stderr, "the service's catalogue has no game %d\n", id);
      return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    orvanta::InstallJob(dialog, id, folder);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const bool installed = dialog.LocalFolder(id).has_value();
    std::printf("%s wall=%.3f s\n", installed ? "installed" : "failed", wall.count());
    return installed ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
