// Input that is plainly not printer output: a file someone meant for
// another program, handed to the preview by mistake (the wrong name in a
// pipe, a report's PDF instead of its stream). The preview still renders
// it, byte for byte, as a printer would print it; the warning says why the
// pages look like noise.
#pragma once

#include <optional>
#include <string_view>

namespace lptview {

// What the bytes begin with, when that is the signature of a known kind of
// file that is never printer output: "an executable (ELF)", "a PDF document",
// ... ; nothing for anything else, printer streams and plain text included.
// The signatures: ELF (7F 45 4C 46), PDF ("%PDF-"), PostScript ("%!PS"),
// ZIP (50 4B 03 04, also .docx/.xlsx/.odt), gzip (1F 8B), bzip2 ("BZh"),
// xz (FD 37 7A 58 5A 00), zstd (28 B5 2F FD), 7-Zip (37 7A BC AF 27 1C),
// PNG (89 50 4E 47), JPEG (FF D8 FF), GIF ("GIF8"), SQLite ("SQLite
// format 3" and a NUL), a tar archive ("ustar" at byte 257), and a DOS or
// Windows program ("MZ" with a PE or NE header offset inside the file).
std::optional<std::string_view> NonPrinterKind(std::string_view bytes);

}  // namespace lptview
