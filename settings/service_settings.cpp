/*
 * Loads service.ini with Boost's INI reader and returns either all three values or one problem
 * line. The checks run in a fixed order (key, then base address, then manifest address), so only
 * the first failure is reported.
 */
#include "settings/service_settings.h"

#include <algorithm>
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <utility>

namespace orvanta {

bool IsWellFormedSignKey(const std::string& key) {
  // Only lower-case digits pass, so an upper-case key fails even though it is valid hex, and the
  // length must be exactly 32.
  return key.size() == 32 &&
         std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

ServiceSettingsResult LoadServiceSettings(const std::filesystem::path& file) {
  namespace pt = boost::property_tree;
  ServiceSettingsResult result;
  pt::ptree tree;
  try {
    pt::read_ini(file.string(), tree);
  } catch (const pt::ini_parser_error&) {
    // Only the path is named; Boost's own error text is dropped.
    result.problem = file.string() + ": missing or not readable as INI text";
    return result;
  }
  ServiceSettings settings;
  settings.ServiceBaseUrl = tree.get<std::string>("Service.ServiceBaseUrl", "");
  settings.ManifestUrl = tree.get<std::string>("Service.ManifestUrl", "");
  settings.SignKey = tree.get<std::string>("Service.SignKey", "");
  if (!IsWellFormedSignKey(settings.SignKey)) {
    result.problem = file.string() + ": Service.SignKey is missing or is not 32 lower-case hexadecimal digits";
  } else if (settings.ServiceBaseUrl.empty()) {
    result.problem = file.string() + ": Service.ServiceBaseUrl is missing";
  } else if (settings.ManifestUrl.empty()) {
    result.problem = file.string() + ": Service.ManifestUrl is missing";
  } else {
    result.settings = std::move(settings);
  }
  return result;
}

}  // namespace orvanta
