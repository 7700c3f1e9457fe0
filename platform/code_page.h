#pragma once

namespace orvanta {

// The system's code page for narrow path texts: the charset of the process locale
// mapped to the Windows number the rest of the program speaks of (936 for
// GB2312/GBK/GB18030, 949 for EUC-KR, 950 for Big5, 65001 for UTF-8, 0 for any
// other charset, which passes texts through unchanged).
int SystemCodePage();

// Maps a charset name as nl_langinfo(CODESET) reports it to a code page number.
int CodePageOfCharset(const char* charset);

}  // namespace orvanta
