#pragma once

#include <webkit2/webkit2.h>

#include "ui/packed_pages.h"

namespace orvanta {

// The origin of the packed pages.
inline constexpr const char* kAppOrigin = "this://app";

// Serves "this://app/..." and "res:..." from `pages` (which must outlive the
// context). Both schemes are local and secure: web pages cannot load or frame
// them, and the packed pages are a secure context. Paths the pages lack, and
// requests carrying another page's Origin, are answered "not found" and never
// handed to another loader.
void RegisterPageSchemes(WebKitWebContext* context, const PackedPages& pages);

}  // namespace orvanta
