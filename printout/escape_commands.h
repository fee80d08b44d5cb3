// The ESC commands of Epson-compatible dot-matrix printers (9-pin ESC/P and
// the common 24-pin additions): how many bytes follow each one, what it does,
// and whether the preview acts on it. The stream reader uses the table to
// step over a command whole, so that no parameter or graphics byte is ever
// taken for text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace printout {

// How the bytes after "ESC code" are laid out.
enum class ParameterShape {
  kFixed,             // `Count` bytes
  kUntilNul,          // up to `Count` bytes, the last a NUL (ESC B, ESC D)
  kCountThenUntilNul, // one byte, then as UntilNul (ESC b)
  kFormLength,        // n, or NUL n (ESC C)
  kBitImage,          // n1 n2, then n1 + 256 n2 bytes (ESC K, L, Y, Z)
  kBitImageSelect,    // m n1 n2, then columns times 1, 3 or 6 bytes by m (ESC *)
  kNinePinImage,      // m n1 n2, then 2 bytes a column (ESC ^)
  kExtended,          // c nL nH, then nL + 256 nH bytes (ESC ( c)
  kUserCharacters,    // NUL n m, then 12 bytes for each character n..m (ESC &)
  kRaster,            // c v h m nL nH, then the raster data (ESC .)
};

struct EscapeCommand {
  uint8_t Code;
  ParameterShape Shape;
  int Count;  // Fixed: the number of bytes; UntilNul: the most bytes
  bool Rendered;  // the preview acts on it; otherwise it is skipped and counted
  const char* Description;
};

// The command ESC `code`, or nullptr for a code no printer of the family knows.
const EscapeCommand* FindEscapeCommand(uint8_t code);

// How many bytes after "ESC code" belong to `command`, read from `after` (the
// bytes that follow); nothing when the input ends before the command does.
std::optional<size_t> ParameterLength(const EscapeCommand& command, std::string_view after);

// "NUL", "BEL", "SO", ... for 0x00-0x1F, "SP" for 0x20, "DEL" for 0x7F, the
// character for the rest of 0x21-0x7E, "0xNN" above.
std::string ByteName(uint8_t byte);

}  // namespace printout
