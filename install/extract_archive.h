#pragma once

#include <filesystem>

#include "install/extraction_reporter.h"

namespace orvanta {

inline constexpr int kExtractDone = 1;
inline constexpr int kExtractFailed = 0;
inline constexpr int kExtractStopped = -1;

// Extracts the split ZIP archive whose last volume is `archive` (the ".zip"
// file; the volumes .z01, .z02, ... lie beside it) into `destination`, keeping
// the stored folder structure inside it. Reports every entry through `reporter`
// and refreshes the page at entries 1, 11, 21, ... and at the last one.
// Returns kExtractDone when every entry was written, kExtractFailed on any
// archive or file error (the entries before stay written) and kExtractStopped
// when a pause or stop was seen after an entry. Exceptions thrown by the
// reporter pass through.
int ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                   ExtractionReporter& reporter);

}  // namespace orvanta
