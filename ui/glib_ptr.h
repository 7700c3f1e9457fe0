/*
 * Deleters that let unique_ptr release GLib objects, byte buffers, g_malloc'd strings and GErrors
 * with the matching GLib function, once, when the owner goes out of scope.
 */
#pragma once

#include <glib-object.h>

#include <memory>

namespace orvanta {

// Owning pointers for the GLib reference-counted types the window host keeps.
struct GObjectUnref {
  // Drops one reference, which the owner must have taken.
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace orvanta
