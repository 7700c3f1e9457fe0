#pragma once

#include <string_view>

namespace orvanta {

// Whether code may be fetched from `url`: only over https, or from this machine
// (loopback addresses, where the local dev service runs). The manifest names the
// executable that replaces the program, so it must not come over a channel anyone
// on the network could alter.
bool IsTrustedTransport(std::string_view url);

}  // namespace orvanta
