/*
 * Turns Json values into compact text and reads text back as a JSON object, without throwing on
 * bad input.
 */
#include "tools/devservice/json_text.h"

namespace orvanta::devservice {

std::string JsonText(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Json> ParseJsonObject(const std::string& text) {
  // Parsing without exceptions gives a discarded value for bad text. Both that and any valid
  // non-object, such as "[1]", give nothing.
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace orvanta::devservice
