// The folder text a page hands to InstallGame and AddLocalGame, and the code
// page conversions a folder goes through on systems with a Chinese or Korean
// locale.
#include <cstdlib>
#include <string_view>

#include "install/folder_text.h"
#include "settings/text_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto folder = orvanta::PrepareFolderText(text);
  const auto decoded = orvanta::PercentDecode(text);
  // The folder text fails exactly when its percent-decoding does, and decoding
  // never lengthens a text.
  if (folder.has_value() != decoded.has_value() || (decoded && decoded->size() > text.size())) {
    std::abort();
  }
  for (const int codePage : {orvanta::kCodePageGb2312, orvanta::kCodePageEucKr, orvanta::kCodePageBig5}) {
    orvanta::CodePageToUtf8(orvanta::Utf8ToCodePage(text, codePage), codePage);
    orvanta::CodePageToUtf8(text, codePage);
  }
  return 0;
}
