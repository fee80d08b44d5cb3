#include "tools/stockdb/database/text.h"

#include <cstdint>

#include "text/code_page.h"
#include "text/record_code_page.h"

namespace stockdb {

void AppendTextAsUtf8(std::string& out, std::string_view text) {
  const text::CodePage page = text::RecordCodePage();
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += text::CodePageToUtf8(page, byte);
    }
  }
}

bool Utf8AsText(std::string_view utf8, std::string* out, char32_t* missing) {
  // Never more bytes than the UTF-8 they come from; the string keeps its
  // room from one call to the next.
  out->resize(utf8.size());
  const text::CodePageText encoded = text::Utf8ToCodePage(text::RecordCodePage(), utf8, out->data(), out->size(),
                                                          text::CodePageControls::kAsThemselves);
  out->resize(encoded.Length);
  if (!encoded.Complete) *missing = encoded.Missing;
  return encoded.Complete;
}

namespace {

// In double quotes, control characters, quotes and backslashes as escapes;
// a byte from 0x80 on as `high` writes it.
template <typename High>
std::string QuotedWith(std::string_view text, High high) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else if (byte < 0x80) {
      out += c;
    } else {
      high(out, byte);
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string Quoted(std::string_view text, text::CodePage page) {
  return QuotedWith(text, [page](std::string& out, uint8_t byte) { out += text::CodePageToUtf8(page, byte); });
}

std::string QuotedUtf8(std::string_view utf8) {
  return QuotedWith(utf8, [](std::string& out, uint8_t byte) { out += static_cast<char>(byte); });
}

}  // namespace stockdb
