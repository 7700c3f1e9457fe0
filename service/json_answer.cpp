/*
 * Reads service answers into Boost property trees and looks members up by dotted path.
 * ParseJsonAnswer screens the text before the recursive reader sees it. ReadInt32 is layered on
 * ReadText.
 */
#include "service/json_answer.h"

#include <boost/property_tree/json_parser.hpp>
#include <charconv>
#include <cstdint>
#include <sstream>
#include <string>

#include "settings/json_nesting.h"

namespace orvanta {

namespace pt = boost::property_tree;

namespace {

bool StartsWithObject(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

}  // namespace

std::optional<pt::ptree> ParseJsonAnswer(std::string_view text) {
  // A body whose first non-blank character is not "{" is refused, as is one nested past
  // kMaxJsonDepth. Both checks run before parsing.
  if (!StartsWithObject(text) || JsonNestingDepth(text) > kMaxJsonDepth) {
    return std::nullopt;
  }
  std::istringstream stream{std::string(text)};
  pt::ptree tree;
  try {
    pt::read_json(stream, tree);
  } catch (const pt::json_parser_error&) {
    return std::nullopt;
  }
  return tree;
}

std::optional<std::int32_t> ReadInt32(const pt::ptree& tree, const char* path) {
  const std::optional<std::string> text = ReadText(tree, path);
  if (!text || text->empty()) {
    return std::nullopt;
  }
  std::int32_t value = 0;
  const char* end = text->data() + text->size();
  // from_chars takes no "+", blanks or fraction, and the end check refuses trailing text. "7"
  // reads, but "7 ", "7.0" and "2147483648" (out of range) do not.
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> ReadText(const pt::ptree& tree, const char* path) {
  const auto child = tree.get_child_optional(pt::ptree::path_type(path, '.'));
  // Only a node holding children is refused; a leaf's data is its scalar as text.
  if (!child || !child->empty()) {
    return std::nullopt;
  }
  return child->data();
}

}  // namespace orvanta
