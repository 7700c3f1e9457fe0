// The settings files: config.ini, cyberbar.ini and service.ini as start-up
// reads them. The input is written as all three, so one text can carry every
// section they look at.
#include <cstdlib>
#include <iostream>
#include <span>

#include "fuzz/scratch_folder.h"
#include "settings/config_file.h"
#include "settings/ini_text.h"
#include "settings/service_settings.h"

namespace {

// Whatever was read must be written back readable, or a language change
// would leave a config.ini the next start cannot read.
void CheckRewriteIsReadable(const std::filesystem::path& folder) {
  const auto tree = orvanta::ReadIniFile(folder / orvanta::kConfigFile);
  if (!tree) {
    return;
  }
  const std::filesystem::path rewritten = folder / "rewritten.ini";
  if (!orvanta::WriteIniFile(rewritten, *tree)) {
    std::abort();
  }
  const auto again = orvanta::ReadIniFile(rewritten);
  if (!again || *again != *tree) {
    std::cerr << "settings read back differ from those written\n";
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::filesystem::path& folder = orvanta::fuzz::FreshScratchFolder();
  for (const char* name : {orvanta::kConfigFile, orvanta::kCyberbarFile, orvanta::kServiceSettingsFile}) {
    orvanta::fuzz::WriteInputFile(folder / name, input);
  }
  orvanta::LoadStartupSettings(folder);
  orvanta::LoadServiceSettings(folder / orvanta::kServiceSettingsFile);
  CheckRewriteIsReadable(folder);
  return 0;
}
