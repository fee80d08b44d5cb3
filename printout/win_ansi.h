// Characters as a PDF's standard fonts encode them (WinAnsiEncoding, the
// Windows Latin 1 set): the one byte each character of the plain PDF is
// written as.
#pragma once

namespace printout {

// The byte of `c` in WinAnsiEncoding, or '?' for a character the set lacks
// (the frame characters, most Greek letters and the mathematical signs of
// code page 437). The no-break space is written as a plain blank.
unsigned char WinAnsiByte(char32_t c);

}  // namespace printout
