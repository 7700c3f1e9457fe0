#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace orvanta {

// The value with every byte but the unreserved characters (letters, digits,
// "-", ".", "_", "~") written as "%" and two upper-case hexadecimal digits, so
// a value holding "&", "=" or "+" stays one value on the wire.
std::string PercentEncode(std::string_view value);

// The name=value pairs in the given order, joined by "&", each value
// percent-encoded: the body of a form POST or the text after "?" of a GET.
// Signatures are made over the raw values, never over this text.
std::string FormText(std::initializer_list<std::pair<std::string_view, std::string_view>> fields);

}  // namespace orvanta
