#pragma once

#include "library/dialog.h"

namespace orvanta {

// Reads "mygamelist.json" in the working folder into the LocalLibrary after a
// login. Entries already known keep their folder; a missing file is created
// empty; a damaged one empties the LocalLibrary and is replaced by an empty
// file; one whose "msg" is not "ok" is replaced and the LocalLibrary kept.
void LoadLibraryFile(Dialog& dialog);

// Writes the whole LocalLibrary to "mygamelist.json". Saves from several threads
// are serialised, each writing the library as it is when its turn comes, so the
// file never lags behind the last change. Returns false when the file could not
// be written.
bool SaveLibraryFile(Dialog& dialog);

}  // namespace orvanta
