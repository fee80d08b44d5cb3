#include "tools/stockdb/database/text.h"

#include <cstdint>

#include "text/cp437.h"

namespace stockdb {

void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += text::Cp437ToUtf8(byte);
    }
  }
}

bool Utf8AsCp437(std::string_view utf8, std::string* out, char32_t* missing) {
  // Never more bytes than the UTF-8 they come from; the string keeps its
  // room from one call to the next.
  out->resize(utf8.size());
  const text::Cp437Text encoded =
      text::Utf8ToCp437(utf8, out->data(), out->size(), text::Cp437Controls::kAsThemselves);
  out->resize(encoded.Length);
  if (!encoded.Complete) *missing = encoded.Missing;
  return encoded.Complete;
}

std::string Quoted(std::string_view text) {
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
      out += text::Cp437ToUtf8(byte);
    }
  }
  out += '"';
  return out;
}

}  // namespace stockdb
