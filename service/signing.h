#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace orvanta {

// Whole seconds since 1970-01-01 UTC: the `_time` of every signed request.
std::int64_t TimeStamp();

// The signature of a request: Md5Hex of the values written one after the other,
// followed by the shared signing key. Never empty, since the key is never empty.
std::string MakeSign(std::string_view signKey, std::initializer_list<std::string_view> values);

// Md5Hex of the UTF-8 form of a page's UTF-16 text followed by the signing key.
std::string GetMd5WithKey(std::u16string_view text, std::string_view signKey);

}  // namespace orvanta
