/*
 * Moves the LocalLibrary between memory and its JSON file, with loading and saving serialised by
 * one process-wide lock.
 */
#include "library/local_library.h"

#include <mutex>

#include "settings/library_file.h"

namespace orvanta {

namespace {

// A function-local static is built once on first use, so load and save share one mutex without any
// global initialisation order.
std::mutex& SaveLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void LoadLibraryFile(Dialog& dialog) {
  const std::filesystem::path file = dialog.WorkFolder() / kLibraryFile;
  const std::scoped_lock guard(SaveLock());
  LibraryFileContent content = ReadLibraryFile(file);
  switch (content.state) {
    case LibraryFileContent::State::Missing:
    case LibraryFileContent::State::NotOk:
      // The in-memory LocalLibrary is kept; only the file is rewritten empty.
      ResetLibraryFile(file);
      break;
    case LibraryFileContent::State::Damaged:
      dialog.ClearLocalLibrary();
      ResetLibraryFile(file);
      break;
    case LibraryFileContent::State::Read:
      for (auto& [id, folder] : content.entries) {
        // AddToLocalLibrary keeps an id that is already present, so a folder set earlier wins over
        // the file's folder.
        dialog.AddToLocalLibrary(id, std::move(folder));
      }
      break;
  }
}

bool SaveLibraryFile(Dialog& dialog) {
  const std::scoped_lock guard(SaveLock());
  // The snapshot is taken only once the lock is held, so the last save to get the lock writes the
  // newest library.
  return WriteLibraryFile(dialog.WorkFolder() / kLibraryFile, dialog.LocalLibrary());
}

}  // namespace orvanta
