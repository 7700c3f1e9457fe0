#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvanta::devservice {

// Ordered, so that answers keep their members in the order they are written.
using Json = nlohmann::ordered_json;

// Compact JSON text. Bytes that are not UTF-8 (a request may carry anything)
// become U+FFFD instead of failing the answer.
std::string JsonText(const Json& value);

// Parses text into an object; nothing when the text is not a JSON object.
std::optional<Json> ParseJsonObject(const std::string& text);

}  // namespace orvanta::devservice
