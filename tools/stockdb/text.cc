#include "tools/stockdb/text.h"

#include <cstdint>

#include "platform/cp437.h"

namespace stockdb {

void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += platform::Cp437ToUtf8(byte);
    }
  }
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
      out += platform::Cp437ToUtf8(byte);
    }
  }
  out += '"';
  return out;
}

}  // namespace stockdb
