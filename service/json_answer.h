#pragma once

#include <boost/property_tree/ptree.hpp>
#include <optional>
#include <string_view>

namespace orvanta {

// A service answer read into a generic tree (every scalar held as text). Empty
// for anything that is not one JSON object: an empty body, an HTML page, broken
// JSON, or JSON nested deeper than any answer of the service is (such input would
// otherwise run the recursive reader out of stack).
std::optional<boost::property_tree::ptree> ParseJsonAnswer(std::string_view text);

// A member read as a 32-bit integer: a JSON number or a string holding exactly
// the integer. Empty when missing or not such an integer.
std::optional<std::int32_t> ReadInt32(const boost::property_tree::ptree& tree, const char* path);

// A member read as text. Empty when missing or when it is an object or array.
std::optional<std::string> ReadText(const boost::property_tree::ptree& tree, const char* path);

}  // namespace orvanta
