#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <mutex>
#include <string>

#include "platform/code_page.h"

namespace orvanta {

int CodePageOfCharset(const char* charset) {
  if (charset == nullptr) {
    return 0;
  }
  struct Known {
    const char* name;
    int codePage;
  };
  static constexpr Known kKnown[] = {
      {"GB2312", 936}, {"GBK", 936},  {"GB18030", 936},    {"EUC-CN", 936},
      {"EUC-KR", 949}, {"BIG5", 950}, {"BIG5-HKSCS", 950}, {"UTF-8", 65001},
  };
  for (const Known& known : kKnown) {
    if (strcasecmp(charset, known.name) == 0) {
      return known.codePage;
    }
  }
  return 0;
}

int SystemCodePage() {
  // The locale's charset is read once, under the environment's LC_CTYPE, the
  // same way a Windows process has one ANSI code page for its life.
  static const int codePage = [] {
    static std::mutex localeLock;
    const std::scoped_lock lock(localeLock);
    const char* previous = std::setlocale(LC_CTYPE, nullptr);  // NOLINT(concurrency-mt-unsafe)
    const std::string saved = previous != nullptr ? previous : "C";
    std::setlocale(LC_CTYPE, "");                                // NOLINT(concurrency-mt-unsafe)
    const int result = CodePageOfCharset(nl_langinfo(CODESET));  // NOLINT(concurrency-mt-unsafe)
    std::setlocale(LC_CTYPE, saved.c_str());                     // NOLINT(concurrency-mt-unsafe)
    return result;
  }();
  return codePage;
}

}  // namespace orvanta
