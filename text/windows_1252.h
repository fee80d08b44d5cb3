// Windows-1252, the character set Excel on a Western European or American
// Windows saves a "CSV" in: ISO 8859-1 but for 0x80-0x9F, where Windows puts
// the euro sign, typographic quotes and dashes and a few letters. The five
// bytes it leaves undefined stand for the C1 controls of their own numbers,
// as Windows itself reads them, so that every byte is some character and a
// text that holds one is refused by what it cannot be written in, by name.
#pragma once

#include <cstdint>

namespace text {
namespace windows_1252 {

inline constexpr char32_t kHighControls[32] = {
    U'€',     U'\u0081', U'‚', U'ƒ', U'„', U'…', U'†', U'‡', U'ˆ', U'‰', U'Š', U'‹', U'Œ', U'\u008D', U'Ž', U'\u008F',
    U'\u0090', U'‘',     U'’', U'“', U'”', U'•', U'–', U'—', U'˜', U'™', U'š', U'›', U'œ', U'\u009D', U'ž', U'Ÿ',
};

}  // namespace windows_1252

constexpr char32_t Windows1252ToUnicode(uint8_t byte) {
  return byte >= 0x80 && byte < 0xA0 ? windows_1252::kHighControls[byte - 0x80] : byte;
}

// The bytes Windows-1252 leaves undefined (read as the C1 control of the same number).
constexpr bool Windows1252Undefined(uint8_t byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

}  // namespace text
