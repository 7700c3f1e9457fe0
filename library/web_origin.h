#pragma once

#include <string>
#include <string_view>

namespace orvanta {

// The origin of a web address as browsers write it in a message event:
// "scheme://host" with the port added when it is not the scheme's default,
// scheme and host in lower case, user information, path, query and fragment
// dropped. An address without "scheme://" or without a host gives "".
std::string OriginOf(std::string_view address);

}  // namespace orvanta
