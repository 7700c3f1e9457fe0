#include "tests/pages/language_table.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>

namespace orvanta::test {
namespace {

// Compared with the whole line, so nothing else may share that line, not even a trailing space or
// carriage return.
constexpr std::string_view kAssignment = "var arrLang =";

// A strict reader of the table's JSON: objects and strings only.
class TableReader {
 public:
  explicit TableReader(std::string text) : text_(std::move(text)) {}

  // An empty outer object "{}" gives no rows. In every case a ';' must follow, and after it only
  // whitespace may remain.
  std::vector<LanguageRow> Rows() {
    std::vector<LanguageRow> rows;
    Expect('{');
    std::set<std::string> names;
    if (!Take('}')) {
      do {
        LanguageRow row;
        row.name = String();
        // The set only detects duplicates; the vector keeps the file's order. A second "2" row
        // throws rather than replacing the first.
        if (!names.insert(row.name).second) {
          Fail("repeated row " + row.name);
        }
        Expect(':');
        row.texts = Texts();
        rows.push_back(std::move(row));
      } while (Take(','));
      Expect('}');
    }
    // Expect skips whitespace first, so "}\n;" and "} ;" are both accepted.
    Expect(';');
    SkipSpace();
    if (position_ != text_.size()) {
      Fail("text after the table");
    }
    return rows;
  }

 private:
  // Keys are kept in file order so callers can compare key sequences, and the set rejects a key
  // repeated within one row. An empty "{}" row returns no texts.
  std::vector<std::pair<std::string, std::string>> Texts() {
    std::vector<std::pair<std::string, std::string>> texts;
    std::set<std::string> keys;
    Expect('{');
    if (Take('}')) {
      return texts;
    }
    do {
      std::string key = String();
      if (!keys.insert(key).second) {
        Fail("repeated key " + key);
      }
      Expect(':');
      texts.emplace_back(std::move(key), String());
    } while (Take(','));
    Expect('}');
    return texts;
  }

  // Whitespace before the opening quote is skipped by Expect. Bytes other than '"', '\\' and
  // control characters are copied unchanged, so UTF-8 text in the file passes through as-is,
  // without validation.
  std::string String() {
    Expect('"');
    std::string value;
    while (true) {
      if (position_ >= text_.size()) {
        Fail("unterminated string");
      }
      const char c = text_[position_++];
      if (c == '"') {
        return value;
      }
      // The cast keeps UTF-8 bytes of 0x80 and above from turning negative and being rejected as
      // control characters.
      if (static_cast<unsigned char>(c) < 0x20) {
        Fail("control character in a string");
      }
      if (c != '\\') {
        value.push_back(c);
        continue;
      }
      Escape(value);
    }
  }

  void Escape(std::string& value) {
    if (position_ >= text_.size()) {
      Fail("unterminated escape");
    }
    const char c = text_[position_++];
    switch (c) {
      case '"':
        value.push_back('"');
        return;
      case '\\':
        value.push_back('\\');
        return;
      case '/':
        value.push_back('/');
        return;
      case 'b':
        value.push_back('\b');
        return;
      case 'f':
        value.push_back('\f');
        return;
      case 'n':
        value.push_back('\n');
        return;
      case 'r':
        value.push_back('\r');
        return;
      case 't':
        value.push_back('\t');
        return;
      case 'u':
        AppendUtf8(value, CodePoint());
        return;
      default:
        Fail(std::string("unknown escape \\") + c);
    }
  }

  // Checks that four bytes remain before reading any of them, then shifts in one hex digit per
  // byte in either case, e.g. "00e9" gives 0xE9.
  std::uint32_t Hex4() {
    if (position_ + 4 > text_.size()) {
      Fail("short \\u escape");
    }
    std::uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[position_++];
      unit <<= 4;
      if (c >= '0' && c <= '9') {
        unit |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        unit |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        unit |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        Fail("bad \\u escape");
      }
    }
    return unit;
  }

  std::uint32_t CodePoint() {
    const std::uint32_t high = Hex4();
    if (high < 0xD800 || high > 0xDFFF) {
      return high;
    }
    if (high > 0xDBFF || text_.compare(position_, 2, "\\u") != 0) {
      Fail("lone surrogate");
    }
    position_ += 2;
    const std::uint32_t low = Hex4();
    if (low < 0xDC00 || low > 0xDFFF) {
      Fail("lone surrogate");
    }
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
  }

  // Picks the one- to four-byte UTF-8 form from the code point's size. Example: 0xE9 is below
  // 0x800, so it becomes 0xC0|3 = 0xC3 followed by 0x80|0x29 = 0xA9.
  static void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  // Only the four JSON whitespace characters count as space; anything else, including a comment,
  // stops the skip.
  void SkipSpace() {
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\n' ||
                                        text_[position_] == '\r' || text_[position_] == '\t')) {
      ++position_;
    }
  }

  // On a mismatch the cursor stays after the skipped whitespace, so the next Take or Expect starts
  // from there.
  bool Take(char c) {
    SkipSpace();
    if (position_ < text_.size() && text_[position_] == c) {
      ++position_;
      return true;
    }
    return false;
  }

  void Expect(char c) {
    if (!Take(c)) {
      Fail(std::string("expected '") + c + "'");
    }
  }

  // position_ is usually just past the byte that failed, so the reported offset points at or right
  // after the problem.
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("language table, byte " + std::to_string(position_) + ": " + what);
  }

  std::string text_;
  std::size_t position_ = 0;
};

}  // namespace

// Linear search that returns the first match. The reader never produces duplicate keys, so at most
// one entry can match.
const std::string& LanguageRow::Text(const std::string& key) const {
  for (const auto& [k, text] : texts) {
    if (k == key) {
      return text;
    }
  }
  throw std::out_of_range("row " + name + " has no key " + key);
}

std::vector<LanguageRow> ReadLanguageTable(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + file.string());
  }
  std::string line;
  // Stops at the first line that does not start with "//", so a blank line also ends the comments.
  // On an empty file, or one holding only comments, getline fails and leaves `line` empty, which
  // then fails the check below.
  while (std::getline(in, line) && line.rfind("//", 0) == 0) {
  }
  if (line != kAssignment) {
    throw std::runtime_error("language table: expected \"var arrLang =\" after the comments, found \"" + line + "\"");
  }
  // The stream was opened in binary mode, so the rest is read byte for byte and no line endings
  // are translated before parsing.
  std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return TableReader(std::move(rest)).Rows();
}

}  // namespace orvanta::test
