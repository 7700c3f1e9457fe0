#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ui/glib_ptr.h"

namespace orvanta {

// The pages packed into the executable: a GResource bundle read in place. Paths
// are looked up without regard to letter case, since the pages refer to their
// files in mixed case (Logo.png, ../Language.tis) while the stored names may
// differ.
class PackedPages {
 public:
  // `bundle` is the bytes of a bundle made by orvanta_pack_folder; they must
  // live for the process. An unreadable bundle gives an empty set of pages.
  PackedPages(const unsigned char* bundle, std::size_t size);
  ~PackedPages();
  PackedPages(const PackedPages&) = delete;
  PackedPages& operator=(const PackedPages&) = delete;

  // The bytes of the file at `path` (relative, "/" separated, any letter case),
  // or nothing when no such file is packed.
  [[nodiscard]] std::optional<GBytesPtr> Find(std::string_view path) const;
  [[nodiscard]] std::size_t Count() const { return index_.size(); }

 private:
  void IndexFolder(const std::string& folder);

  GResource* resource_ = nullptr;
  // Lower-case path to the stored path; when two stored paths differ only in
  // case, the first in sorted order wins.
  std::map<std::string, std::string, std::less<>> index_;
};

}  // namespace orvanta
