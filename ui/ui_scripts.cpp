/*
 * Looks up a script by name in the packed script archive, which is built once on first use, and
 * copies its bytes into a string; an unknown name gives an empty string.
 */
#include "ui/ui_scripts.h"

#include <string_view>

#include "orvanta_ui_scripts.h"
#include "ui/packed_pages.h"

namespace orvanta {

std::string UiScript(const char* name) {
  static const PackedPages scripts(orvanta_ui_scripts_data(), orvanta_ui_scripts_size());
  const std::optional<GBytesPtr> bytes = scripts.Find(name);
  if (!bytes) {
    return {};
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes->get(), &size));
  return {data, size};
}

}  // namespace orvanta
