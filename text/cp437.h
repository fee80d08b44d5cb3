// Code page 437, the PC's character set, as Unicode: a glyph for every byte,
// control positions included, since the screen shows one for each. The
// printer prints 0x20-0x7E and 0x80-0xFF with the same glyphs; what it does
// with the others is its own business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace text {
namespace cp437 {

inline constexpr char32_t kControlGlyphs[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

inline constexpr char32_t kUpperHalf[129] = {
    U'⌂',  // 127
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

}  // namespace cp437

constexpr char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 32) return cp437::kControlGlyphs[byte];
  if (byte < 127) return byte;
  return cp437::kUpperHalf[byte - 127];
}

// The glyph as UTF-8.
std::string_view Cp437ToUtf8(uint8_t byte);

// UTF-8 text as code page 437 bytes, for text that comes from outside (a
// setting, an imported file) and goes to the printer or a stock record.
// The control glyphs of bytes 0-31 and 127 stand for the control codes
// themselves and are never chosen. What becomes of the control characters
// U+0000-U+001F and U+007F is the caller's to say: text for the printer
// refuses them, a stock record's text keeps them as the bytes they are (a
// line break in a description stays one).
enum class Cp437Controls { kRefused, kAsThemselves };
struct Cp437Text {
  size_t Length = 0;      // bytes written to the output
  bool Complete = true;   // every character had a byte, and the output held them
  char32_t Missing = 0;   // the first character without a byte (0xFFFD: bytes that are not UTF-8);
                          // 0 when Complete is false only because the output was full
};
// Writes at most `capacity` bytes to `out`; a character without a byte (or
// a byte that is not UTF-8) becomes '?'.
Cp437Text Utf8ToCp437(std::string_view utf8, char* out, size_t capacity,
                       Cp437Controls controls = Cp437Controls::kRefused);

}  // namespace text
