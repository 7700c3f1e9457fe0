/*
 * Indexes a GResource bundle once, at construction, by walking its folders recursively. Each
 * file's lower-cased relative path maps to its stored path, so Find can match any letter case and
 * then look up the exact stored name. The bundle bytes are wrapped without copying, so they must
 * stay valid while the object is used.
 */
#include "ui/packed_pages.h"

#include <algorithm>
#include <cctype>

namespace orvanta {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

PackedPages::PackedPages(const unsigned char* bundle, std::size_t size) {
  // g_bytes_new_static wraps the caller's bytes in place without copying them.
  GBytesPtr bytes(g_bytes_new_static(bundle, size));
  resource_ = g_resource_new_from_data(bytes.get(), nullptr);
  if (resource_ != nullptr) {
    IndexFolder("/");
  }
}

PackedPages::~PackedPages() {
  if (resource_ != nullptr) {
    g_resource_unref(resource_);
  }
}

void PackedPages::IndexFolder(const std::string& folder) {
  gchar** children = g_resource_enumerate_children(resource_, folder.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (children == nullptr) {
    return;
  }
  for (gchar** child = children; *child != nullptr; ++child) {
    const std::string path = folder + *child;
    // Enumerated folder names end in "/", so "/" + "img/" gives "/img/", which is indexed in turn.
    if (path.back() == '/') {
      IndexFolder(path);
    } else {
      // Drops the leading "/" so stored paths are relative, e.g. "/img/Logo.png" becomes
      // "img/Logo.png".
      const std::string relative = path.substr(1);
      const auto [place, added] = index_.try_emplace(Lower(relative), relative);
      // On a case clash the smaller stored path is kept, so the winner does not depend on
      // enumeration order.
      if (!added && relative < place->second) {
        place->second = relative;
      }
    }
  }
  g_strfreev(children);
}

std::optional<GBytesPtr> PackedPages::Find(std::string_view path) const {
  const auto place = index_.find(Lower(path));
  if (place == index_.end()) {
    return std::nullopt;
  }
  GBytes* bytes =
      g_resource_lookup_data(resource_, ("/" + place->second).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) {
    return std::nullopt;
  }
  return GBytesPtr(bytes);
}

}  // namespace orvanta
