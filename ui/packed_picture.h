#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string_view>

#include "ui/glib_ptr.h"
#include "ui/packed_pages.h"

namespace orvanta {

// A picture of the packed pages ("this://app/Orvanta.ico" or a path relative to
// the pages), decoded; empty when it is missing or no picture.
GObjectPtr<GdkPixbuf> LoadPackedPicture(const PackedPages& pages, std::string_view address);

}  // namespace orvanta
