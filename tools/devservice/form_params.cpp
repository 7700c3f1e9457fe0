/*
 * Decodes URL-encoded query strings and form bodies into an ordered list of name and value pairs,
 * and looks names up in that list. ParseForm splits on "&" and then on the first "=", and runs
 * both halves through PercentDecode. FindParam scans the pairs in order, so repeated names are all
 * kept and the first one wins.
 */
#include "tools/devservice/form_params.h"

namespace orvanta::devservice {
namespace {

// Gives the value of one hexadecimal digit in either case, or -1 for any other character, so that
// PercentDecode can reject a malformed escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

std::string PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      decoded.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      decoded.push_back(c);
    }
  }
  return decoded;
}

Params ParseForm(std::string_view text) {
  Params params;
  while (!text.empty()) {
    const std::size_t end = text.find('&');
    const std::string_view piece = text.substr(0, end);
    // When no "&" is left, the rest of the text was the last piece, so text becomes empty and the
    // loop ends.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (piece.empty()) {
      continue;
    }
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) {
      params.emplace_back(PercentDecode(piece), std::string());
    } else {
      params.emplace_back(PercentDecode(piece.substr(0, equals)), PercentDecode(piece.substr(equals + 1)));
    }
  }
  return params;
}

std::optional<std::string> FindParam(const Params& params, std::string_view name) {
  for (const auto& [key, value] : params) {
    if (key == name) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace orvanta::devservice
