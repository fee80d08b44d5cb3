// The printer's character set: code page 437, the PC's. Bytes 0x20-0x7E are
// ASCII; 0x80-0xFF are accented letters, Greek letters, symbols and the frame
// and block characters.
#pragma once

#include <cstdint>

namespace lptview {

// The Unicode character that `byte` (0x20-0x7E or 0x80-0xFF) prints as.
char32_t Cp437ToUnicode(uint8_t byte);

}  // namespace lptview
