/*
 * Turns code page 437 bytes into UTF-8 through a table built at compile time, with an entry for
 * every value a byte can take.
 */
#include "platform/cp437.h"

#include <array>

#include "platform/utf8_encoding.h"

namespace platform {
namespace {

constexpr std::array<Utf8Char, 256> BuildTable() {
  std::array<Utf8Char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = EncodeUtf8(Cp437ToUnicode(static_cast<uint8_t>(i)));
  return table;
}

constexpr std::array<Utf8Char, 256> kTable = BuildTable();

}  // namespace

std::string_view Cp437ToUtf8(uint8_t byte) { return kTable[byte].View(); }

}  // namespace platform
