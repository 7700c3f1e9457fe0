/*
 * Reads and writes the game library file as JSON holding "msg" and a "list" of elements with id
 * and path. Reading checks the nesting depth before Boost's parser runs, then checks msg, then
 * converts each element; any failure after the depth check leaves the state Damaged or NotOk with
 * no entries. Writing builds the same shape from a map, so ids come out in ascending order, and
 * replaces the file as a whole.
 */
#include "settings/library_file.h"

#include <boost/property_tree/json_parser.hpp>
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/file_replace.h"
#include "settings/json_nesting.h"
#include "settings/text_conversion.h"

namespace orvanta {

namespace pt = boost::property_tree;

namespace {

// The id's whole text must be the number.
bool ReadId(const pt::ptree& element, std::int32_t& id) {
  // get throws when id is missing, and ReadLibraryFile catches it. For example "12" gives 12,
  // while "12a", " 12", "+12" and "" are refused.
  const std::string text = element.get<std::string>("id");
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, id);
  return !text.empty() && error == std::errc() && stop == end;
}

}  // namespace

LibraryFileContent ReadLibraryFile(const std::filesystem::path& file) {
  LibraryFileContent content;
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    return content;
  }
  // Set before any parsing, so every early return below reports Damaged unless it says otherwise.
  content.state = LibraryFileContent::State::Damaged;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return content;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (JsonNestingDepth(text.view()) > kMaxJsonDepth) {
    return content;
  }
  try {
    pt::ptree root;
    std::istringstream json(std::move(text).str());
    pt::read_json(json, root);
    // A missing msg is an empty optional, which never equals "ok", so it gives NotOk.
    if (root.get_optional<std::string>("msg") != std::string("ok")) {
      content.state = LibraryFileContent::State::NotOk;
      return content;
    }
    // get_child throws when list is missing. An empty library was written as "", which has no
    // children, so it reads back as Read with no entries.
    for (const auto& [key, element] : root.get_child("list")) {
      std::int32_t id = 0;
      if (!ReadId(element, id)) {
        content.entries.clear();
        return content;
      }
      // A missing path throws here, so the element makes the whole file Damaged.
      content.entries.emplace_back(id, Utf8ToSystemCodePage(element.get<std::string>("path")));
    }
  } catch (const pt::ptree_error&) {
    content.entries.clear();
    return content;
  }
  content.state = LibraryFileContent::State::Read;
  return content;
}

std::string FormatLibraryFile(const std::map<std::int32_t, std::string>& library) {
  pt::ptree root;
  root.put("msg", "ok");
  pt::ptree list;
  for (const auto& [id, folder] : library) {
    pt::ptree element;
    element.put("id", std::to_string(id));
    element.put("path", SystemCodePageToUtf8(folder));
    list.push_back({"", element});
  }
  root.add_child("list", list);
  std::ostringstream text;
  pt::write_json(text, root);
  return text.str();
}

bool WriteLibraryFile(const std::filesystem::path& file, const std::map<std::int32_t, std::string>& library) {
  return ReplaceFileWithBytes(file, FormatLibraryFile(library));
}

bool ResetLibraryFile(const std::filesystem::path& file) {
  return WriteLibraryFile(file, {});
}

}  // namespace orvanta
