/*
 * Decodes a packed picture into a GdkPixbuf. It resolves the address, reads the bytes from the
 * packed pages and feeds them to a pixbuf loader in one write.
 */
#include "ui/packed_picture.h"

#include <string>

#include "ui/pages_address.h"

namespace orvanta {

GObjectPtr<GdkPixbuf> LoadPackedPicture(const PackedPages& pages, std::string_view address) {
  PagesAddress resolved = ResolvePagesAddress(address);
  if (resolved.target == PagesAddress::Target::Engine) {
    resolved = {PagesAddress::Target::Packed, std::string(address)};
  }
  if (resolved.target != PagesAddress::Target::Packed) {
    return nullptr;
  }
  const std::optional<GBytesPtr> bytes = pages.Find(resolved.path);
  if (!bytes) {
    return nullptr;
  }
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  gsize size = 0;
  const auto* data = static_cast<const guchar*>(g_bytes_get_data(bytes->get(), &size));
  const bool complete = gdk_pixbuf_loader_write(loader.get(), data, size, nullptr) != FALSE;
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr) != FALSE;
  // A failed write or close gives no picture, even when the loader produced a partial one.
  GdkPixbuf* picture = complete && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  // The loader owns its pixbuf; the extra reference keeps the picture alive after the loader is
  // released.
  return GObjectPtr<GdkPixbuf>(picture != nullptr ? GDK_PIXBUF(g_object_ref(picture)) : nullptr);
}

}  // namespace orvanta
