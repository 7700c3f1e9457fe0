#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace orvanta::test {

// One row of the pages' language table: its keys with their texts, in the
// file's order.
struct LanguageRow {
  std::string name;  // the row's member name: "0" to "7"
  std::vector<std::pair<std::string, std::string>> texts;

  // The text of `key`; throws std::out_of_range when the row lacks it.
  [[nodiscard]] const std::string& Text(const std::string& key) const;
};

// Reads pages/language.tis strictly: comment lines, then the line
// "var arrLang =", then one JSON object of rows, each an object of string
// texts, then ";". Anything else (another statement, a value that is not a
// string, a repeated member, trailing text) throws std::runtime_error naming
// the place.
std::vector<LanguageRow> ReadLanguageTable(const std::filesystem::path& file);

}  // namespace orvanta::test
