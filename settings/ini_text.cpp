/*
 * Converts between INI files and property trees: reading wraps Boost's parser and turns a parse
 * error into an empty result, and writing formats the tree as text and hands it to
 * ReplaceFileWithBytes.
 */
#include "settings/ini_text.h"

#include <boost/property_tree/ini_parser.hpp>

#include "platform/file_replace.h"

namespace orvanta {

namespace pt = boost::property_tree;

std::optional<pt::ptree> ReadIniFile(const std::filesystem::path& file) {
  pt::ptree tree;
  try {
    pt::read_ini(file.string(), tree);
  } catch (const pt::ini_parser_error&) {
    return std::nullopt;
  }
  return tree;
}

std::string FormatIniText(const pt::ptree& tree) {
  std::string text;
  for (const auto& [key, node] : tree) {
    // Top-level nodes without children are keys outside any section, so they must come before the
    // first header, or the reader would place them in that section.
    if (node.empty()) {
      text += key + "=" + node.data() + "\r\n";
    }
  }
  for (const auto& [section, node] : tree) {
    if (node.empty()) {
      continue;
    }
    text += "[" + section + "]\r\n";
    for (const auto& [key, value] : node) {
      text += key + "=" + value.data() + "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

bool WriteIniFile(const std::filesystem::path& file, const pt::ptree& tree) {
  return ReplaceFileWithBytes(file, FormatIniText(tree));
}

}  // namespace orvanta
